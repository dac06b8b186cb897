/* See bare_client.h. */
#include "support/bare_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

/* kEmptyCrc is both the start of the register in crc8 and its result over zero bytes, so a request
   without payload carries it as its payload checksum. */
enum { kHeader = 8, kSync = 0x55, kEmptyCrc = 0xAA, kErrorReply = 0x00 };

/* CRC-8, polynomial 0x31 reflected, register starting at 0xAA. */
static uint8_t crc_table[256];
/* Set on the first call of either open function; bare_exchange does not build the table, so one of
   them has to run before it. */
static int crc_ready;

static void build_crc_table(void) {
  for (int i = 0; i < 256; ++i) {
    uint8_t reg = (uint8_t)i;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (uint8_t)((reg >> 1) ^ 0x8C) : (uint8_t)(reg >> 1);
    crc_table[i] = reg;
  }
  crc_ready = 1;
}

static uint8_t crc8(const uint8_t* p, size_t n) {
  uint8_t reg = kEmptyCrc;
  for (size_t i = 0; i < n; ++i) reg = crc_table[reg ^ p[i]];
  return reg;
}

/* Loops because one read may bring only part of the bytes. A closed connection (0) fails like an
   error (-1), and dest may then be partly filled. */
static int read_all(int fd, uint8_t* dest, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, dest + got, count - got);
    if (n <= 0) return -1;
    got += (size_t)n;
  }
  return 0;
}

int bare_open_tcp(uint16_t port) {
  if (!crc_ready) build_crc_table();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  /* Small requests leave at once instead of waiting in Nagle's algorithm for an earlier
     acknowledgement. */
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  struct sockaddr_in addr = {0};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static speed_t speed_of(unsigned baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

int bare_open_serial(const char* path, unsigned baud) {
  if (!crc_ready) build_crc_table();
  const speed_t speed = speed_of(baud);
  if (speed == 0) return -1;
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&tio);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  /* A read waits for at least one byte and has no timeout, so read_all blocks until the whole
     count has arrived. */
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int bare_exchange(int fd, int serial, uint8_t command, uint16_t parameter,
                  uint8_t reply[BARE_FRAME_ROOM]) {
  uint8_t request[kHeader] = {kSync, command, (uint8_t)parameter, (uint8_t)(parameter >> 8),
                              0, 0, kEmptyCrc, 0};
  /* The checksum covers the first seven bytes, the payload checksum among them, so it has to be
     filled in last. */
  request[7] = crc8(request, 7);
  if (serial) tcflush(fd, TCIFLUSH);
  if (write(fd, request, kHeader) != kHeader) return -1;
  if (read_all(fd, reply, kHeader) != 0) return -1;
  /* The CRC over all eight bytes, its own checksum included, is 0. */
  if (reply[0] != kSync || crc8(reply, kHeader) != 0 || reply[1] == kErrorReply) return -1;
  /* Low byte first: 0x10 and 0x02 give 0x0210 = 528. More than 4096 - 8 = 4088 is refused before
     the read, which would otherwise run past the end of reply. */
  const size_t length = (size_t)(reply[4] | (reply[5] << 8));
  if (length > BARE_FRAME_ROOM - kHeader) return -1;
  if (length == 0) return 0;
  if (read_all(fd, reply + kHeader, length) != 0) return -1;
  return crc8(reply + kHeader, length) == reply[6] ? (int)length : -1;
}

void bare_close(int fd) {
  if (fd >= 0) close(fd);
}
