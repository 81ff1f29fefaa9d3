#include "shared/block_io.h"

#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

bool RefuseBlock(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgBadRecordBlock, 0);
  return false;
}
