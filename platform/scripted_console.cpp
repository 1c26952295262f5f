#include "platform/scripted_console.hpp"

#include <functional>
#include <memory>

#include "platform/utf8.hpp"

struct ScriptedConsole::Event {
  enum class Kind { kKey, kMove, kPress, kRelease, kDelay, kAction } kind;
  BiosKey key{};
  char32_t text = 0;
  int a = 0, b = 0;
  std::function<void()> action;
};

namespace {
// Polls without input before the script counts as exhausted: loops that poll
// (the blanker's clock) end the test instead of spinning for ever.
constexpr int kIdlePollLimit = 200000;
}  // namespace

ScriptedConsole::ScriptedConsole() {
  video_.clear();
  time_ = LocalTime{1993, 3, 1, 1, 12, 0, 0, 0};
}

void ScriptedConsole::pushKey(BiosKey key) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kKey;
  e->key = key;
  events_.push_back(e);
}

void ScriptedConsole::pushUnicode(char32_t ch) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kKey;
  e->key = keys::kUnicode;
  e->text = ch;
  events_.push_back(e);
}

void ScriptedConsole::pushText(std::string_view text) {
  for (char c : text) pushKey(keys::Char(static_cast<std::uint8_t>(c)));
}

void ScriptedConsole::pushMouseMove(int row, int col) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kMove;
  e->a = row;
  e->b = col;
  events_.push_back(e);
}

void ScriptedConsole::pushMousePress(int button) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kPress;
  e->a = button;
  events_.push_back(e);
}

void ScriptedConsole::pushMouseRelease(int button) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kRelease;
  e->a = button;
  events_.push_back(e);
}

void ScriptedConsole::pushDelay(int ms) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kDelay;
  e->a = ms;
  events_.push_back(e);
}

void ScriptedConsole::pushAction(std::function<void()> fn) {
  auto e = std::make_shared<Event>();
  e->kind = Event::Kind::kAction;
  e->action = std::move(fn);
  events_.push_back(e);
}

// Applies the events before the next key, up to the first mouse button
// event, so that a caller that polls the buttons sees one at a time.
void ScriptedConsole::applyNonKeys() {
  while (!events_.empty()) {
    Event& e = *events_.front();
    switch (e.kind) {
      case Event::Kind::kKey:
        return;
      case Event::Kind::kMove:
        mouse_.row = e.a;
        mouse_.col = e.b;
        break;
      case Event::Kind::kPress:
        mouse_.buttons |= static_cast<std::uint8_t>(1u << e.a);
        ++mouse_.presses[static_cast<std::size_t>(e.a)];
        events_.pop_front();
        return;
      case Event::Kind::kRelease:
        if (mouse_.buttons & (1u << e.a)) ++mouse_.releases[static_cast<std::size_t>(e.a)];
        mouse_.buttons &= static_cast<std::uint8_t>(~(1u << e.a));
        break;
      case Event::Kind::kDelay:
        now_ += static_cast<std::uint64_t>(e.a);
        break;
      case Event::Kind::kAction: {
        auto fn = std::move(e.action);
        events_.pop_front();
        fn();
        continue;
      }
    }
    events_.pop_front();
  }
}

bool ScriptedConsole::keyWaiting() {
  show();
  applyNonKeys();
  if (!events_.empty() && events_.front()->kind == Event::Kind::kKey) {
    idlePolls_ = 0;
    return true;
  }
  ++now_;
  bool pressed = mouse_.presses[0] + mouse_.presses[1] + mouse_.presses[2] > 0;
  if (!pressed && events_.empty() && ++idlePolls_ > kIdlePollLimit) throw ScriptExhausted();
  return false;
}

BiosKey ScriptedConsole::readKey() {
  show();
  for (;;) {
    applyNonKeys();
    if (events_.empty()) throw ScriptExhausted();
    if (events_.front()->kind == Event::Kind::kKey) {
      BiosKey k = events_.front()->key;
      keyText_ = events_.front()->text;
      events_.pop_front();
      idlePolls_ = 0;
      return k;
    }
  }
}

bool ScriptedConsole::waitEvent(int timeout_ms) {
  show();
  bool buttonsBefore = mouse_.presses[0] + mouse_.presses[1] + mouse_.presses[2] > 0;
  applyNonKeys();
  bool buttons = mouse_.presses[0] + mouse_.presses[1] + mouse_.presses[2] > 0;
  if (!events_.empty() && events_.front()->kind == Event::Kind::kKey) return true;
  if (buttons || buttonsBefore) return true;
  if (events_.empty()) {
    if (timeout_ms < 0) throw ScriptExhausted();
    now_ += static_cast<std::uint64_t>(timeout_ms);
    if (++idlePolls_ > kIdlePollLimit) throw ScriptExhausted();
    return false;
  }
  return true;
}

std::string ScriptedConsole::rowText(int row) const {
  return text(row, 1, video_.columns());
}

std::string ScriptedConsole::textScreenRow(int row) const {
  std::string out;
  for (int c = 1; c <= text_.size.cols; ++c) {
    const TextCell& cell = text_.at(row, c);
    if (cell.ch == TextCell::kWideRight) continue;
    AppendUtf8(cell.ch, out);
    if (cell.mark != 0) AppendUtf8(cell.mark, out);
  }
  return out;
}

std::string ScriptedConsole::shownRowText(int row) const {
  std::string out;
  for (const Cell& c : shown_[static_cast<std::size_t>(row - 1)])
    out.push_back(static_cast<char>(c.ch));
  return out;
}

std::string ScriptedConsole::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= kScreenCols; ++c) {
    out.push_back(static_cast<char>(video_.at(row, c).ch));
  }
  return out;
}
