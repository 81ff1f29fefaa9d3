/*
 * Defines the payload base's destructor, which has nothing to release.
 */
#include "velmar/data/info_packet.h"

InfoPacket::~InfoPacket() {}
