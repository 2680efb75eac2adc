#pragma once
// A listening TCP socket on 127.0.0.1 with a port the system picks, for the
// small servers and relays of the tests. Returns the descriptor (-1 on
// failure) and stores the port.
int listenOnLoopback(int* port, int backlog = 4);
