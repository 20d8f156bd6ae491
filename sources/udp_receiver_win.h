#pragma once

#include <string>

// Body of the UdpReceiver worker thread.
void udpReceiverThread(std::string address, int port);
