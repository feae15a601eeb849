// Automation scripts come from users and from stdin: any bytes must parse into commands or one
// error, never crash, and the error must stay one line naming a line of the script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/automation/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace eng::automation;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParseResult r = parse_script(text);

  int last_line = 0;
  for (const Command& c : r.commands) {
    if (c.line <= last_line) std::abort();  // commands keep their source order
    last_line = c.line;
    if (c.op == Op::Frames && (c.count < 0 || c.count > kMaxFrames)) std::abort();
  }
  if (r.error) {
    if (r.error->line <= last_line) std::abort();
    const std::string msg = format_error(*r.error);
    if (msg.find('\n') != std::string::npos || msg.find('\r') != std::string::npos) std::abort();
    if (msg.size() > 2 * kMaxLineLength) std::abort();  // hostile words are cut in messages
  }
  return 0;
}
