// A serial port: termios on the device that COMn stands for (what the COMn
// table of the print destinations names, else /dev/ttyS<n-1>), behind one
// small interface so that tests can put a port of their own in its place.
//
// The modem's dialer and the serial printer both set their port up here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// A port's line settings: port number from 1, baud, parity letter
// (N, E, O, M or S), data bits (5 to 8), stop bits (1 or 2).
struct SerialSetup {
  int port = 1;
  int baud = 0;
  char parity = 'N';
  int data_bits = 8;
  int stop_bits = 1;
};

// The three line controls a port can set: the data-terminal-ready and
// request-to-send lines and the break condition.
enum SerialLine { kLineDtr = 1, kLineRts = 2, kLineBreak = 3 };

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Bytes waiting to be read; -1 when the device is gone (hung up, EIO).
  virtual int waiting() = 0;
  // Bytes given to the port and not yet sent.
  virtual int unsent() = 0;
  // Waits until a byte can be read, at most ms milliseconds: true as soon as
  // one is there (or the device is gone, which waiting() then says).
  virtual bool wait_input(int ms) = 0;
  // Reads what is there, up to n bytes, without waiting: the count, 0 when
  // nothing is there, -1 when the device is gone.
  virtual int read_some(char* buffer, int n) = 0;
  // Sends the bytes: how many the port took, -1 on an error (errno).
  virtual int write(std::string_view bytes) = 0;
  // Drops whatever was received and not yet read.
  virtual void flush_input() = 0;
  // Sets a line control on or off: false when the port has no such control.
  virtual bool set_line(SerialLine line, bool on) = 0;
};

// The five comma-separated fields of a port description ("port,baud,
// parity,data bits,stop bits"), blanks around each dropped, missing ones
// empty.
std::vector<std::string> serial_fields(std::string_view text);

// The device of COMn (n from 1).
std::string serial_device(int port);

// Puts an open terminal device into raw mode at the setup's rate, parity,
// data and stop bits: false (errno set) when the device refuses.
bool serial_configure(int fd, const SerialSetup& setup);

// The termios speed of a baud rate; 0 when there is none.
unsigned serial_speed(int baud);

// Opens COMn of the setup: null with the reason in why when it cannot be
// opened or set up.
std::unique_ptr<SerialPort> serial_open(const SerialSetup& setup, std::string& why);

}  // namespace zq
