#include "SharedParameterBlock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "KeyValueCodec.h"
#include "StatpostLog.h"

namespace vp::tally {

namespace {

constexpr std::uint32_t kMagic = 0x54534831;  // "TSH1"
constexpr int kAttachAttempts = 50;
constexpr auto kInitialiseWait = std::chrono::seconds(2);
constexpr auto kInitialisePoll = std::chrono::milliseconds(1);

}  // namespace

struct SharedParameterBlock::Block {
  std::atomic<std::uint32_t> magic;  // kMagic once the creator has set the block up
  pthread_mutex_t mutex;
  std::uint32_t attachCount;
  std::uint32_t removed;  // the last process detached and removed the name; attach elsewhere
  char16_t text[kTextUnits];
};

SharedParameterBlock::~SharedParameterBlock() { detach(); }

std::string SharedParameterBlock::DefaultName() {
  if (const char* name = std::getenv("STATPOST_SHM_NAME"); name && name[0]) {
    return name[0] == '/' ? std::string(name) : "/" + std::string(name);
  }
  return "/statpost-TallySha-" + std::to_string(geteuid());
}

bool SharedParameterBlock::attachLocked() {
  if (m_block != nullptr) return true;
  const std::string name = DefaultName();
  for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
    bool created = true;
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (fd < 0 && errno == ENOENT) continue;  // removed in between: try again
    }
    if (fd < 0) {
      StatpostLog("cannot open shared block %s: %s", name.c_str(), std::strerror(errno));
      return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
      StatpostLog("shared block %s belongs to someone else or is open to others", name.c_str());
      close(fd);
      return false;
    }
    if (created && ftruncate(fd, sizeof(Block)) != 0) {
      close(fd);
      shm_unlink(name.c_str());
      return false;
    }
    if (!created) {
      // The creator may still be sizing it.
      const auto deadline = std::chrono::steady_clock::now() + kInitialiseWait;
      while (fstat(fd, &status) == 0 && static_cast<std::size_t>(status.st_size) < sizeof(Block) &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kInitialisePoll);
      }
      if (static_cast<std::size_t>(status.st_size) < sizeof(Block)) {
        StatpostLog("shared block %s was never set up", name.c_str());
        close(fd);
        return false;
      }
    }
    void* memory = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED) return false;
    auto* block = static_cast<Block*>(memory);
    if (created) {
      pthread_mutexattr_t attributes;
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
      pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
      pthread_mutex_init(&block->mutex, &attributes);
      pthread_mutexattr_destroy(&attributes);
      block->attachCount = 0;
      block->removed = 0;
      block->magic.store(kMagic, std::memory_order_release);
    } else {
      const auto deadline = std::chrono::steady_clock::now() + kInitialiseWait;
      while (block->magic.load(std::memory_order_acquire) != kMagic && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kInitialisePoll);
      }
      if (block->magic.load(std::memory_order_acquire) != kMagic) {
        munmap(memory, sizeof(Block));
        return false;
      }
    }
    m_block = block;
    if (!lockBlock()) {
      m_block = nullptr;
      munmap(memory, sizeof(Block));
      return false;
    }
    if (block->removed != 0) {
      unlockBlock();
      m_block = nullptr;
      munmap(memory, sizeof(Block));
      continue;
    }
    ++block->attachCount;
    unlockBlock();
    m_name = name;
    return true;
  }
  return false;
}

bool SharedParameterBlock::attach() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return attachLocked();
}

void SharedParameterBlock::detach() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_block == nullptr) return;
  if (lockBlock()) {
    if (--m_block->attachCount == 0) {
      m_block->removed = 1;
      shm_unlink(m_name.c_str());
    }
    unlockBlock();
  }
  munmap(m_block, sizeof(Block));
  m_block = nullptr;
}

bool SharedParameterBlock::lockBlock() {
  const int result = pthread_mutex_lock(&m_block->mutex);
  if (result == 0) return true;
  if (result == EOWNERDEAD) {
    // Its holder died, perhaps in the middle of a write: the text may miss entries but is still
    // terminated (the last unit is never written), so the others carry on with it.
    pthread_mutex_consistent(&m_block->mutex);
    return true;
  }
  StatpostLog("cannot lock the shared block: %s", std::strerror(result));
  return false;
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

}  // namespace

bool SharedParameterBlock::setProductParams(const std::u16string& product, const std::u16string& params) {
  Hold hold(*this);
  std::u16string current = hold.locked() ? ReadText(m_block->text) : m_localText;
  std::u16string next;
  if (!current.empty()) {
    KeyValueMap entries;
    KeyValueCodec::ParseSection(current, entries);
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
  if (next.size() >= kTextUnits) {
    StatpostLog("extend parameters of %zu characters do not fit the shared block", next.size());
    return false;
  }
  if (hold.locked()) {
    std::memset(m_block->text, 0, sizeof m_block->text);
    std::memcpy(m_block->text, next.data(), next.size() * sizeof(char16_t));
  } else {
    m_localText = next;
  }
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
  return hold.locked() ? ReadText(m_block->text) : m_localText;
}

}  // namespace vp::tally
