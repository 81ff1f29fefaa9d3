/*
 * Defines InfoPacket's destructor out of line; its body does nothing.
 */
#include "velmar/info_packet.h"

InfoPacket::~InfoPacket() {}
