// The set-up and end of one printing.
#include <unistd.h>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/net/print_internal.h"

namespace zq {

namespace {

PrintDestState g_print;

constexpr int kQueuePort = 3;  // the port a named queue is captured on
constexpr size_t kBannerLength = 12;

void message(int number, std::string_view a, std::string_view b) {
  if (g_print.hooks.message) g_print.hooks.message(number, a, b);
}

PortCapture capture_for(const std::string& queue) {
  const PrinterDefinition& d = g_print.def;
  return PortCapture{true, queue, d.copies > 0 ? d.copies : 1, d.banner.substr(0, kBannerLength)};
}

// The spool file's name: asked for, put in the print directory, or made
// from the job's name.
std::string spool_name() {
  const PrinterDefinition& d = g_print.def;
  std::string name = d.spool_name;
  if (name == "?") name = g_print.hooks.ask_spool_name ? g_print.hooks.ask_spool_name() : "";
  if (name.empty()) {
    name = g_print.print_dir + g_print.job_name;
    if (!g_print.job_suffix.empty() && g_print.job_suffix[0] != ' ') name += g_print.job_suffix;
    name += ".PRN";
  } else if (name.find_first_of(":\\/") == std::string::npos) {
    name = g_print.print_dir + name;
  }
  return d.spool_flag ? "?" + name : name;
}

// A one-digit queue: the port the spooler already serves gets this
// printing's copies and banner. A port that stands for a device is not
// served by the spooler: its flags cannot be set.
bool capture_served_port(std::string* name) {
  int port = g_print.captured_port;
  if (port < 1 || port >= kPrintPorts) port = 1;
  const std::string& to = g_print.lpt[port];
  if (!to.empty() && to[0] == '/') fatal_error(kErrCaptureFlags, 0xFF);
  g_print.capture[port] = capture_for(to);
  *name = "LPT" + std::to_string(port) + ":";
  return true;
}

// A named queue, with or without its server: false when printing must go
// to a spool file instead.
bool capture_named_queue(const std::string& text, std::string* name) {
  size_t cut = text.find_first_of("\\: /");
  std::string server = cut == std::string::npos ? "" : text.substr(0, cut);
  std::string queue = cut == std::string::npos ? text : text.substr(cut + 1);
  if (!server.empty() && !same_name(server, net_state().server_name)) {
    message(238, server, queue);  // not attached to that server
    return false;
  }
  if (queue.empty()) {
    message(239, server, queue);
    return false;
  }
  if (spooler_program(g_print).empty()) {
    message(241, server, queue);  // no spooler to start the capture with
    return false;
  }
  g_print.capture[kQueuePort] = capture_for(queue);
  *name = "LPT" + std::to_string(kQueuePort) + ":";
  return true;
}

// Decides the printer name; false when it is the spool file.
bool choose_destination(std::string* name) {
  const PrinterDefinition& d = g_print.def;
  switch (d.destination) {
    case 2:
      *name = d.port == 0 ? "PRN :" : "LPT" + std::to_string(d.port) + ":";
      return true;
    case 3:
      if (d.queue.size() == 1 && d.queue[0] >= '0' && d.queue[0] <= '9') return capture_served_port(name);
      return capture_named_queue(d.queue, name);
    case 4: {
      SerialSetup s = parse_serial(d.serial);
      if (g_print.serial_fd >= 0) close(g_print.serial_fd);
      g_print.serial_fd = open_serial_printer(g_print, s);
      g_print.serial_port = s.port;
      *name = "COM" + std::to_string(s.port) + ":";
      return true;
    }
    default: return false;
  }
}

}  // namespace

PrintDestState& print_dest_state() { return g_print; }

void print_dest_reset() {
  if (g_print.serial_fd >= 0) close(g_print.serial_fd);
  g_print = PrintDestState{};
}

void capture_printer() {
  if (g_print.def.choose_first && g_print.hooks.choose_printer) g_print.hooks.choose_printer();
  std::string name;
  if (!choose_destination(&name)) name = spool_name();
  print_state().printer_name = name;
  g_print.started = true;
  printer_open(1);
  std::string init = g_print.def.init_file;
  if (!init.empty() && init[0] == '|') init.erase(0, 1);
  if (!init.empty()) print_raw_text(1, init_file_bytes(init));
}

void print_start() {
  if (!g_print.started) capture_printer();
}

void printer_open(int channel) {
  printer_channel();
  if (!g_print.def.start_text.empty()) print_raw_text(channel, g_print.def.start_text);
  if (!g_print.def.setup_texts.empty()) print_raw_text(channel, g_print.def.setup_texts[0]);
}

void printer_close() {
  if (!g_print.def.end_text.empty()) print_raw_text(1, g_print.def.end_text);
  print_raw_text(1, "\f");
  // The set-up texts belong to the printer definition, which the settings
  // load only once: the next printing sends them again.
  CLOSE(print_state().printer_channel);
  for (PortCapture& c : g_print.capture) c = PortCapture{};
  g_print.started = false;
}

void print_end() {
  if (g_print.started) printer_close();
}

// Raw: the bytes go out as they are, tabs and marks included.
void print_raw_text(int channel, std::string_view text) {
  int ch = print_destination_channel(channel);
  if (ch < 0) return;
  TextOutState& t = textout_state();
  bool tabs = t.tabs_unexpanded, marks = t.marks_unchanged;
  t.tabs_unexpanded = t.marks_unchanged = true;
  text_out_plain(fcb_lookup(ch, "print_raw"), vec_copy(text));
  t.tabs_unexpanded = tabs;
  t.marks_unchanged = marks;
}

}  // namespace zq
