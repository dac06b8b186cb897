/* A bare client of the sensor's protocol, written against the POSIX calls
 * alone: blocking writes and reads on one descriptor (a loopback TCP socket
 * or a serial line), with the checks any client must make and nothing else.
 * The benchmarks measure the program's loops as a ratio against it, in the
 * same run and on the same thread. */
#ifndef TORIX_BENCH_BARE_CLIENT_H
#define TORIX_BENCH_BARE_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room for the largest reply: an 8-byte header and up to 4088 bytes. */
#define BARE_FRAME_ROOM 4096

/* A connected socket to 127.0.0.1:port, -1 when the connect fails. */
int bare_open_tcp(uint16_t port);
/* The serial device at `path` in raw mode at `baud` (115200, 57600 ...),
 * -1 when it does not open or the rate is not one termios knows. */
int bare_open_serial(const char* path, unsigned baud);
/* One request (no payload) and its reply into `reply`: sync, header and
 * payload checksums checked. The reply's payload length, or -1 on a short
 * read, a bad frame or the sensor's error reply. On a serial line the
 * driver's input is discarded before the request, as a client must after
 * a line fault. */
int bare_exchange(int fd, int serial, uint8_t command, uint16_t parameter,
                  uint8_t reply[BARE_FRAME_ROOM]);
void bare_close(int fd);

#ifdef __cplusplus
}
#endif

#endif
