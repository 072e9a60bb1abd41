// serve-demo: the demo firmware server on loopback, until interrupted.
#pragma once

#include <QtGlobal>

// Serves the demo site on 127.0.0.1:`port` (0 picks a free port) and prints the value of
// HALVIK_UPDATER_SERVER that points the updater at it. False when the port cannot be bound.
class LoopbackHttpServer;
bool startDemoServer(LoopbackHttpServer& server, quint16 port);
