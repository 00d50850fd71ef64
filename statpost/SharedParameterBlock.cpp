#include "SharedParameterBlock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "KeyValueCodec.h"
#include "StatpostLog.h"

namespace vp::tally {

namespace {

constexpr std::uint32_t kMagic = 0x54534832;  // "TSH2"
// Each retry follows a removal by another process between our open and our hold.
constexpr int kAttachAttempts = 50;
constexpr auto kHoldPoll = std::chrono::milliseconds(2);

using Clock = std::chrono::steady_clock;

// Waits for a shared hold on the object while another process holds it alone (setting it up or
// letting it go); with a hold of our own already, this turns it into a shared one.
bool TakeSharedHold(int fd, Clock::time_point deadline) {
  for (;;) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kHoldPoll);
  }
}

bool SameObject(int fd, int other) {
  struct stat ours {};
  struct stat theirs {};
  return fstat(fd, &ours) == 0 && fstat(other, &theirs) == 0 && ours.st_dev == theirs.st_dev &&
         ours.st_ino == theirs.st_ino;
}

// Whether the name still leads to the object behind fd (a last holder may have removed it).
bool NameLeadsTo(const std::string& name, int fd) {
  const winport::ScopedFd named(shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0));
  return named && SameObject(fd, named.get());
}

std::string ErrorText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

struct SharedParameterBlock::Block {
  std::uint32_t magic;  // kMagic once the first holder has set the block up
  pthread_mutex_t mutex;
  char16_t text[kTextUnits];
};

SharedParameterBlock::SharedParameterBlock() { watchForks(); }

SharedParameterBlock::~SharedParameterBlock() {
  stopWatchingForks();
  detach();
}

std::string SharedParameterBlock::DefaultName() {
  if (const char* name = std::getenv("STATPOST_SHM_NAME"); name && name[0]) {
    return name[0] == '/' ? std::string(name) : "/" + std::string(name);
  }
  return "/statpost-TallySha-" + std::to_string(geteuid());
}

std::size_t SharedParameterBlock::ObjectSize() { return sizeof(Block); }

bool SharedParameterBlock::attachLocked() {
  if (m_state == State::Attached) return true;
  if (m_state == State::GivenUp) return false;
  std::string reason = "it was removed again and again while this process attached";
  for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
    const Attempt outcome = tryAttach(reason);
    if (outcome == Attempt::Attached) {
      m_state = State::Attached;
      return true;
    }
    if (outcome == Attempt::Failed) break;
  }
  giveUp(reason);
  return false;
}

SharedParameterBlock::Attempt SharedParameterBlock::tryAttach(std::string& reason) {
  const Clock::time_point deadline = Clock::now() + kLockWait;
  const std::string name = DefaultName();
  winport::ScopedFd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) {
    reason = ErrorText("it cannot be opened", errno);
    return Attempt::Failed;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "it is not a shared-memory object";
    return Attempt::Failed;
  }
  if (status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
    reason = "it belongs to someone else or is open to others";
    return Attempt::Failed;
  }
  // Holding the object alone means that no process uses it: whatever it holds is left over from
  // processes that are gone, and it starts again from zero, as it does at the first load.
  const bool first = flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  if (!first && !TakeSharedHold(fd.get(), deadline)) {
    reason = "another process keeps it to itself";
    return Attempt::Failed;
  }
  if (!NameLeadsTo(name, fd.get())) return Attempt::Retry;
  if (first && ftruncate(fd.get(), sizeof(Block)) != 0) {
    reason = ErrorText("it cannot be sized", errno);
    return Attempt::Failed;
  }
  if (!first && (fstat(fd.get(), &status) != 0 || static_cast<std::size_t>(status.st_size) != sizeof(Block))) {
    reason = "it has the wrong size";
    return Attempt::Failed;
  }
  void* memory = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (memory == MAP_FAILED) {
    reason = ErrorText("it cannot be mapped", errno);
    return Attempt::Failed;
  }
  auto* block = static_cast<Block*>(memory);
  if (first) {
    std::memset(block, 0, sizeof(Block));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&block->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    block->magic = kMagic;
    if (!TakeSharedHold(fd.get(), deadline)) {
      munmap(memory, sizeof(Block));
      reason = "another process keeps it to itself";
      return Attempt::Failed;
    }
  } else if (block->magic != kMagic) {
    munmap(memory, sizeof(Block));
    reason = "it is not a parameter block";
    return Attempt::Failed;
  }
  m_block = block;
  m_fd = std::move(fd);
  m_holder = getpid();
  m_name = name;
  return Attempt::Attached;
}

bool SharedParameterBlock::attach() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return attachLocked();
}

void SharedParameterBlock::detach() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_state != State::Attached) return;
  // Trading our shared hold for the object alone succeeds only when no other process holds it.
  if (m_holder == getpid() && flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(m_name, m_fd.get())) {
    shm_unlink(m_name.c_str());
  }
  release();
  m_state = State::Detached;
}

void SharedParameterBlock::release() {
  if (m_block != nullptr) munmap(m_block, sizeof(Block));
  m_block = nullptr;
  // Closed, not unlocked: a process that shares the descriptor keeps the hold.
  m_fd.reset();
}

void SharedParameterBlock::giveUp(const std::string& reason) {
  StatpostLog("shared block %s cannot be used (%s): this process keeps its extend parameters to itself",
              DefaultName().c_str(), reason.c_str());
  release();
  m_pending.clear();
  m_state = State::GivenUp;
}

// After a fork the parent and the child share the descriptor that carries the hold (and the mapping,
// which keeps it open too): either one ending would take the shared hold along and, finding no
// other, remove the block from under the other. So each side opens the object afresh and holds and
// maps it through a descriptor of its own before it uses the block again. One that cannot leaves the
// block, and takes it afresh on its next use.
void SharedParameterBlock::beforeFork() { m_mutex.lock(); }

void SharedParameterBlock::afterForkInParent() {
  takeOwnHoldAfterFork();
  m_mutex.unlock();
}

void SharedParameterBlock::afterForkInChild() {
  takeOwnHoldAfterFork();
  m_pending.clear();  // the parent's changes, which the parent writes
  m_mutex.unlock();
}

void SharedParameterBlock::takeOwnHoldAfterFork() {
  if (m_state != State::Attached) return;
  // The name leads to our object while we hold it: only a last holder removes it.
  winport::ScopedFd own(shm_open(m_name.c_str(), O_RDWR | O_CLOEXEC, 0));
  const bool held = own && SameObject(own.get(), m_fd.get()) && flock(own.get(), LOCK_SH | LOCK_NB) == 0;
  // In the same place, so that the block stays where it was.
  if (held && mmap(m_block, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, own.get(), 0) == m_block) {
    m_fd = std::move(own);
    m_holder = getpid();
    return;
  }
  release();
  m_state = State::Detached;
}

int SharedParameterBlock::waitForLock() {
  timespec deadline {};
  clock_gettime(CLOCK_REALTIME, &deadline);
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kLockWait).count();
  deadline.tv_sec += static_cast<time_t>(wait / 1000000000);
  deadline.tv_nsec += static_cast<long>(wait % 1000000000);
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  return pthread_mutex_timedlock(&m_block->mutex, &deadline);
}

bool SharedParameterBlock::lockBlock() {
  // A free lock, or one whose holder died, is taken at once; only a held one is waited for.
  int result = pthread_mutex_trylock(&m_block->mutex);
  if (result == EBUSY) result = waitForLock();
  if (result == EOWNERDEAD) {
    // Its holder died, perhaps in the middle of a write: the text may miss entries but is still
    // terminated (the last unit is never written), so the others carry on with it.
    pthread_mutex_consistent(&m_block->mutex);
    result = 0;
  }
  if (result == ETIMEDOUT) {
    // Its holder may only be slow: the next call tries again.
    if (!m_stalled) {
      StatpostLog("shared block %s: its lock was not let go within %lld ms; this process keeps its extend "
                  "parameters to itself until it can take it again",
                  m_name.c_str(), static_cast<long long>(kLockWait.count()));
    }
    m_stalled = true;
    return false;
  }
  if (result != 0) {
    giveUp(ErrorText("its lock cannot be taken", result));
    return false;
  }
  if (m_stalled) StatpostLog("shared block %s: its lock was taken again", m_name.c_str());
  m_stalled = false;
  writePendingLocked();
  return true;
}

void SharedParameterBlock::unlockBlock() { pthread_mutex_unlock(&m_block->mutex); }

SharedParameterBlock::Hold::Hold(SharedParameterBlock& block) : m_guard(block.m_mutex), m_block(block) {
  m_locked = block.attachLocked() && block.lockBlock();
}

SharedParameterBlock::Hold::~Hold() {
  if (m_locked) m_block.unlockBlock();
}

SharedParameterBlock::Hold SharedParameterBlock::hold() { return Hold(*this); }

namespace {

std::u16string ReadText(const char16_t* units) {
  std::size_t length = 0;
  while (length < SharedParameterBlock::kTextUnits - 1 && units[length] != 0) ++length;
  return std::u16string(units, length);
}

void WriteText(char16_t (&units)[SharedParameterBlock::kTextUnits], const std::u16string& text) {
  std::memset(units, 0, sizeof units);
  std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
}

// The text with the product's entry set, replaced or (with empty params) removed; nothing when it
// would not fit the block.
std::optional<std::u16string> WithEntry(const std::u16string& text, const std::u16string& product,
                                        const std::u16string& params) {
  std::u16string next;
  if (!text.empty()) {
    KeyValueMap entries;
    KeyValueCodec::ParseSection(text, entries);
    const auto found = entries.find(product);
    if (found == entries.end()) {
      entries.emplace(product, params);
    } else if (!params.empty()) {
      found->second = params;
    } else {
      entries.erase(found);
    }
    next = KeyValueCodec::WriteSection(entries);
  } else {
    next = product + u"=" + params;
  }
  if (next.size() >= SharedParameterBlock::kTextUnits) {
    StatpostLog("extend parameters of %zu characters do not fit the shared block", next.size());
    return std::nullopt;
  }
  return next;
}

}  // namespace

// What this process set while the lock could not be had goes onto what the others wrote meanwhile.
void SharedParameterBlock::writePendingLocked() {
  if (m_pending.empty()) return;
  std::u16string text = ReadText(m_block->text);
  for (const auto& [product, params] : m_pending) {
    if (std::optional<std::u16string> next = WithEntry(text, product, params)) text = std::move(*next);
  }
  m_pending.clear();
  WriteText(m_block->text, text);
}

bool SharedParameterBlock::setProductParams(const std::u16string& product, const std::u16string& params) {
  Hold hold(*this);
  if (hold.locked()) m_localText = ReadText(m_block->text);
  std::optional<std::u16string> next = WithEntry(m_localText, product, params);
  if (!next) return false;
  if (hold.locked()) {
    WriteText(m_block->text, *next);
  } else if (m_state == State::Attached) {
    m_pending[product] = params;
  }
  m_localText = std::move(*next);
  return true;
}

std::u16string SharedParameterBlock::productParams(const std::u16string& product) {
  const std::u16string current = text();
  KeyValueMap entries;
  if (!KeyValueCodec::ParseSection(current, entries)) return {};
  const auto found = entries.find(product);
  return found == entries.end() ? std::u16string() : found->second;
}

std::u16string SharedParameterBlock::text() {
  Hold hold(*this);
  if (hold.locked()) m_localText = ReadText(m_block->text);
  return m_localText;
}

}  // namespace vp::tally
