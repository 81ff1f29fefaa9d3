// The instances velmar exports; every member is built here once for the whole process.
#include "velmar/containers/buffer.h"

template class Buffer<float>;
template class Buffer<float*>;
template class Buffer<void**>;
template class Buffer<SVector*>;
template class Buffer<ULONG>;
template class Buffer<DataErrorBuffer*>;
template class Buffer<DataErrorStruct>;
template class Buffer<Element*>;
template class Buffer<EnumObj*>;
template class Buffer<MappedVector*>;
template class Buffer<NewMappedVector*>;
template class Buffer<char>;
