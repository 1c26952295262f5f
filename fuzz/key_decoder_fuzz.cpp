// Feeds arbitrary terminal input to the key decoder in pieces of varying size
// and checks that it never stalls: every call that does not ask for more
// consumes bytes, and after the escape delay everything is consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Decodes until the decoder wants more.
void Drain(KeyDecoder& decoder, bool timedOut) {
  InputEvent event;
  for (;;) {
    std::size_t before = decoder.pending();
    DecodeResult r = decoder.next(event, timedOut);
    if (r == DecodeResult::kNeedMore) {
      Check(decoder.pending() == before);
      // Only the start of a sequence may wait, and never once time is up.
      Check(!timedOut || before == 0);
      Check(before <= 64 + 4);
      return;
    }
    Check(decoder.pending() < before);
    if (r == DecodeResult::kAccepted) {
      Check(event.kind != InputEvent::Kind::kNone);
      if (event.kind == InputEvent::Kind::kMouse) {
        Check(event.mouse.row >= 1 && event.mouse.col >= 1);
        Check(event.mouse.button >= -1 && event.mouse.button <= 2);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece size, so split sequences are tried too.
  std::size_t piece = data[0] % 16 + 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  KeyDecoder decoder;
  while (!rest.empty()) {
    std::string_view chunk = rest.substr(0, piece);
    std::size_t taken = decoder.feed(chunk);
    Check(taken == chunk.size());  // the buffer never fills: waits are short
    rest.remove_prefix(taken);
    Drain(decoder, false);
    // Every other piece the escape delay runs out between pieces.
    if (chunk.size() % 2 == 1) Drain(decoder, true);
  }
  Drain(decoder, true);
  Check(decoder.pending() == 0);
  return 0;
}
