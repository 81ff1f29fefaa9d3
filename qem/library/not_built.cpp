// Stand-ins for flat functions whose own code has not landed yet. Each declares error 20000,
// severity 2, with its own name as the source and "not built yet" as the text, and answers its
// failure result. Each moves out when the function it stands for is built.
#include "qem/library/not_built.h"
