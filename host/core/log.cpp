/*
 * Turns events into single text lines and passes them through a bounded queue to one writer
 * thread, which alone touches the file. Writer::write formats, queues and wakes; runWriter takes
 * the whole queue as a batch, writes it outside the lock and then counts it as handled, which is
 * what flush waits for. Lines that find no room or no usable file are counted, for a later line to
 * report. The Writer and its thread share the State, so either may end first. The process-wide
 * functions keep one Writer behind a mutex of their own.
 */
#include "log.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "log_sink.hpp"

namespace vorlane::log {
namespace {

constexpr std::size_t kSafeTextBytes = 300;
constexpr std::size_t kLineTextBytes = 2000;
constexpr std::size_t kMaskDigits = 7;  // a phone number has more, a count or a port fewer
constexpr std::size_t kMaskLength = 24;
constexpr std::size_t kMethodLength = 16;

// Length of the UTF-8 sequence at the start of `text`, 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Bounds for the second byte only: some leads narrow it, while later bytes take the full 80..BF.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  // C0 and C1 are left out because they could only encode ASCII in overlong form.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    // F0 with a second byte below 90 is overlong; F4 with one above 8F lies past U+10FFFF.
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// One line of valid UTF-8 of at most `limit` bytes (plus the ellipsis when cut).
std::string clean(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit));
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    const std::size_t take = length == 0 ? 1 : length;
    // Tested before the whole sequence is added, so a cut never splits a character: with a limit
    // of 300 and 299 bytes out, a two-byte character gives way to the ellipsis.
    if (out.size() + take > limit) {
      out += "…";
      break;
    }
    const auto c = static_cast<unsigned char>(text.front());
    if (length == 0) {
      out += '?';
    } else if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(take);
  }
  return out;
}

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Runs of letters and digits that could be a phone number, a token or an account become "*".
std::string masked(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isAlnum(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    std::size_t digits = 0;
    while (end < text.size() && isAlnum(text[end])) {
      if (text[end] >= '0' && text[end] <= '9') ++digits;
      ++end;
    }
    if (digits >= kMaskDigits || end - i >= kMaskLength) {
      out += '*';
    } else {
      out.append(text.substr(i, end - i));
    }
    i = end;
  }
  return out;
}

bool isTokenChar(char c) {
  return isAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

const char* levelName(Level level) {
  switch (level) {
    case Level::info:
      return "INFO ";
    case Level::warning:
      return "WARN ";
    case Level::error:
      break;
  }
  // The padded names above are as wide as this one, so the texts of all levels start in the same
  // column.
  return "ERROR";
}

}  // namespace

std::string formatLine(std::chrono::system_clock::time_point at, Level level, std::string_view text) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day stays non-negative even for a moment before
  // 1970.
  const auto stamp = floor<milliseconds>(at);
  const auto day = floor<days>(stamp);
  const year_month_day date{day};
  const hh_mm_ss time{stamp - day};
  char head[64];
  std::snprintf(head, sizeof head, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ %s ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()),
                levelName(level));
  std::string line = head;
  // Line breaks in the text have become spaces here, so the line feed added next is the only one
  // and an event stays one line.
  line += clean(text, kLineTextBytes);
  line += '\n';
  return line;
}

std::string safeText(std::string_view text) { return clean(text, kSafeTextBytes); }

std::string safeText(std::string_view text, std::string_view hidden) {
  // An empty `hidden` would be found at position 0 each time and remove nothing, so the loop below
  // would not end.
  if (hidden.empty()) return safeText(text);
  std::string shown;
  for (auto at = text.find(hidden); at != std::string_view::npos; at = text.find(hidden)) {
    shown.append(text.substr(0, at));
    shown += "…";
    text.remove_prefix(at + hidden.size());
  }
  shown.append(text);
  // Shortened only after the replacing; cutting first could leave part of `hidden` at the end,
  // where the search would miss it.
  return safeText(shown);
}

std::string describeRequest(std::string_view method, std::string_view url) {
  // Only a short run of HTTP token characters is shown as the method; an empty, long or odd one
  // becomes "?".
  const bool tokenMethod = !method.empty() && method.size() <= kMethodLength &&
                           std::all_of(method.begin(), method.end(), isTokenChar);
  std::string out = tokenMethod ? std::string(method) : std::string("?");
  out += ' ';
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return out + "(not an address)";
  auto rest = url.substr(schemeEnd + 3);
  // The query and fragment go before the slash is looked for, so a slash inside them is not taken
  // for the start of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  const auto slash = rest.find('/');
  auto authority = rest.substr(0, slash);
  // The last "@" counts, so a user part that itself holds an "@" is removed whole.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const auto path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  return clean(out + masked(authority) + masked(path), kSafeTextBytes);
}

std::filesystem::path olderLogFile(const std::filesystem::path& file) {
  auto older = file;
  // Appends to the full name and keeps the extension: "vorlane.log" gives "vorlane.log.1".
  older += ".1";
  return older;
}

// Owned jointly by the Writer and its thread, so a thread left behind by the destructor still has
// valid state to work on.
struct Writer::State {
  explicit State(LogOptions o) : options(std::move(o)) {}

  const LogOptions options;
  std::mutex mutex;  // guards everything up to `finished`
  std::condition_variable wake;
  std::condition_variable drained;
  std::deque<std::string> queue;
  // Running totals of lines accepted and lines the writer is done with; both leave out dropped
  // lines, so they meet when the queue is drained.
  std::uint64_t queued = 0;
  std::uint64_t handled = 0;
  std::uint64_t droppedUnreported = 0;
  bool stopping = false;
  bool finished = false;
  std::thread thread;
  // Atomic because write() raises it under the mutex while the writer thread raises it without,
  // and lost() reads it without locking.
  std::atomic<std::uint64_t> lost{0};
  // The writer thread's own.
  std::unique_ptr<LogSink> sink;
  std::uint64_t unwrittenUnreported = 0;
};

namespace {

using State = Writer::State;

// Ensures the sink is open; false (and the line lost) when the file cannot be opened.
bool openSink(State& state) {
  // Tried again for each line while there is no sink, so logging resumes by itself once the file
  // can be opened.
  if (!state.sink) state.sink = openLogSink(state.options.file);
  return state.sink != nullptr;
}

bool appendLine(State& state, std::string_view line) {
  if (!openSink(state)) return false;
  const auto size = state.sink->size();
  // An empty file takes a line of any length, since rotating could not make more room. With a cap
  // of 1048576, a file of 1048500 bytes and a line of 100 would reach 1048600, so the file is
  // rotated first.
  if (size > 0 && size + line.size() > state.options.maxFileBytes) {
    // Closed first because rotateLogFile requires that no sink holds the file.
    state.sink.reset();
    rotateLogFile(state.options.file, olderLogFile(state.options.file));
    if (!openSink(state)) return false;
  }
  if (state.sink->append(line)) return true;
  // Disk full or the file gone: open afresh on the next line.
  state.sink.reset();
  return false;
}

void writeBatch(State& state, const std::vector<std::string>& batch) {
  for (const auto& line : batch) {
    if (!appendLine(state, line)) {
      ++state.unwrittenUnreported;
      ++state.lost;
      continue;
    }
    // A line has just got through, so the file works again and the gap before that line can be
    // reported.
    if (state.unwrittenUnreported > 0) {
      const auto lost = std::exchange(state.unwrittenUnreported, 0);
      appendLine(state,
                 formatLine(std::chrono::system_clock::now(), Level::warning,
                            "log: " + std::to_string(lost) + " lines lost: the file could not be written"));
    }
  }
}

void runWriter(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return !state->queue.empty() || state->stopping; });
    // Waking with an empty queue means stopping. Testing the queue instead of `stopping` lets
    // lines still queued be written before the thread ends.
    if (state->queue.empty()) break;
    std::vector<std::string> batch(std::make_move_iterator(state->queue.begin()),
                                   std::make_move_iterator(state->queue.end()));
    state->queue.clear();
    // Taken before the drop report joins the batch: five queued lines and a report raise `handled`
    // by five, in step with `queued`.
    const std::size_t taken = batch.size();
    const auto dropped = std::exchange(state->droppedUnreported, 0);
    // The disk is touched without the lock, so write() can go on queueing while a slow write is
    // under way.
    lock.unlock();
    if (dropped > 0) {
      batch.push_back(
          formatLine(std::chrono::system_clock::now(), Level::warning,
                     "log: " + std::to_string(dropped) + " lines dropped: the writer fell behind"));
    }
    writeBatch(*state, batch);
    lock.lock();
    state->handled += taken;
    state->drained.notify_all();
  }
  // The file is closed before `finished` is set, so whoever sees the flag finds the log released.
  state->sink.reset();
  state->finished = true;
  state->drained.notify_all();
}

}  // namespace

Writer::Writer(LogOptions options) : state_(std::make_shared<State>(std::move(options))) {
  try {
    state_->thread = std::thread([state = state_] { runWriter(state); });
  } catch (const std::system_error&) {
    // No thread, no log: every line counts as lost, the app goes on.
    state_->finished = true;
  }
}

Writer::~Writer() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->wake.notify_one();
  const bool done = state_->drained.wait_for(lock, kStopWait, [&] { return state_->finished; });
  lock.unlock();
  // True only when the constructor could not start a thread; there is nothing to join or detach.
  if (!state_->thread.joinable()) return;
  // A disk that hangs keeps the thread, never the app: it holds its own share of the state.
  if (done) {
    // `finished` is set at the very end of runWriter, so this join is short.
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

void Writer::write(Level level, std::string_view text) {
  // Formatted before locking, so other threads wait only for the push.
  auto line = formatLine(std::chrono::system_clock::now(), level, text);
  {
    const std::lock_guard guard(state_->mutex);
    // `finished` also covers a writer whose thread did not start, where queued lines would pile up
    // unread.
    if (state_->finished || state_->queue.size() >= state_->options.queueLines) {
      ++state_->droppedUnreported;
      ++state_->lost;
      return;
    }
    state_->queue.push_back(std::move(line));
    ++state_->queued;
  }
  state_->wake.notify_one();
}

bool Writer::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  // Fixed on entry, so lines queued later do not prolong the wait: with 12 queued and 9 handled it
  // waits for 12. Lines the disk refused count as handled too, so true does not prove they were
  // written.
  const auto target = state_->queued;
  return state_->drained.wait_for(lock, limit, [&] { return state_->handled >= target || state_->finished; });
}

std::uint64_t Writer::lost() const { return state_->lost.load(); }

const std::filesystem::path& Writer::file() const { return state_->options.file; }

namespace {

// Never destroyed: threads of ours may still write while the process ends.
std::mutex& processMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::shared_ptr<Writer>& processWriter() {
  static auto* writer = new std::shared_ptr<Writer>;
  return *writer;
}

}  // namespace

void start(LogOptions options) {
  auto writer = std::make_shared<Writer>(std::move(options));
  // Declared outside the locked block so that the replaced Writer, whose destructor may wait up to
  // kStopWait, is released after the mutex is free.
  std::shared_ptr<Writer> before;
  {
    const std::lock_guard guard(processMutex());
    before = std::exchange(processWriter(), std::move(writer));
  }
}

void stop() {
  std::shared_ptr<Writer> before;
  {
    const std::lock_guard guard(processMutex());
    // Later calls find no writer. A write() already under way holds its own share, and the last
    // holder runs the destructor.
    before = std::exchange(processWriter(), nullptr);
  }
}

std::filesystem::path file() {
  const std::lock_guard guard(processMutex());
  return processWriter() ? processWriter()->file() : std::filesystem::path();
}

void write(Level level, std::string_view text) {
  std::shared_ptr<Writer> writer;
  {
    const std::lock_guard guard(processMutex());
    // The copy keeps the Writer alive through the call below even if another thread stops or
    // replaces the log meanwhile.
    writer = processWriter();
  }
  if (writer) writer->write(level, text);
}

}  // namespace vorlane::log
