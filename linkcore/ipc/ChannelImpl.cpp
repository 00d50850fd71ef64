#include "ipc/ChannelImpl.h"

#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "ipc/HopTrace.h"
#include "kernel/TextConversion.h"
#include "pipe/PipeApi.h"
#include "pipe/PipeFolder.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/PlatformThread.h"
#include "vpbase/StringUtil.h"

namespace IPC {
namespace {

constexpr char16_t kPipePathPrefix[] = u"\\\\.\\pipe\\";
constexpr char kPipeNamePrefix[] = "vpipc.";
constexpr DWORD kPipeBufferSize = 4096;
constexpr DWORD kPipeDefaultTimeoutMs = 5000;
// The instance that serves clients and, while a server hands over, the one that replaces it.
constexpr DWORD kPipeInstances = 2;
// Small messages waiting together are gathered into writes of up to this size.
constexpr std::size_t kWriteBatchSize = 64 * 1024;

bool IsDecimal(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A pipe is a socket file in the user's pipe folder, and a socket's path is short: a folder too
// long for it fails every pipe with a bare "invalid name", so say what to shorten.
void LogIfPipeFolderTooLong() {
  const std::string folder = winport::PipeFolder();
  if (folder.size() <= winport::kMaxPipeFolderLength) return;
  LOG(WARNING) << "The pipe folder \"" << folder << "\" is too long for a pipe's socket path: " << folder.size()
               << " bytes, at most " << winport::kMaxPipeFolderLength << " fit.";
}

}  // namespace

Channel::ChannelImpl::State::State(ChannelImpl* channel) {
  std::memset(&context.overlapped, 0, sizeof(context.overlapped));
  context.handler = channel;
}

Channel::ChannelImpl::ChannelImpl(const std::string& channel_id, Mode mode, Listener* listener)
    : ChannelReader(listener),
      input_state_(this),
      output_state_(this),
      waiting_connect_((mode & kServerMode) != 0) {
  OpenPipe(channel_id, mode);
}

Channel::ChannelImpl::~ChannelImpl() { Close(); }

bool Channel::ChannelImpl::PipeNameFor(const std::string& channel_id, std::u16string* pipe_name, std::int32_t* secret) {
  if (channel_id.find('\0') != std::string::npos) return false;
  std::string name;
  std::size_t backslash = channel_id.find('\\');
  if (backslash == std::string::npos) {
    *secret = 0;
    name = channel_id;
  } else {
    std::string digits = channel_id.substr(backslash + 1);
    int value = 0;
    if (backslash < 1 || !IsDecimal(digits) || !base::StringToInt(digits, &value) || value < 1) return false;
    *secret = value;
    // Both ends leave out the backslash and the one character before it.
    name = channel_id.substr(0, backslash - 1);
  }
  name.insert(0, kPipeNamePrefix);
  std::u16string path = kPipePathPrefix + winport::Utf8ToUtf16(name);
  if (path.size() > kMaxPipePathLength) return false;
  *pipe_name = std::move(path);
  return true;
}

bool Channel::ChannelImpl::OpenPipe(const std::string& channel_id, Mode mode) {
  server_ = (mode & kServerMode) != 0;
  const char* mode_name = server_ ? "server" : "client";
  std::u16string pipe_name;
  std::int32_t secret = 0;
  if (!PipeNameFor(channel_id, &pipe_name, &secret)) {
    // The id itself may carry a secret, so it is not logged.
    LOG(WARNING) << "Unable to create pipe for an invalid channel id in " << mode_name << " mode.";
    return false;
  }
  pipe_name_ = winport::Utf16ToUtf8(pipe_name);
  client_secret_ = secret;

  if (server_) {
    validate_client_ = secret != 0;
    const DWORD first = (mode & kReplacingMode) ? 0 : FILE_FLAG_FIRST_PIPE_INSTANCE;
    pipe_ = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, kPipeInstances, kPipeBufferSize,
                             kPipeBufferSize, kPipeDefaultTimeoutMs, nullptr);
  } else {
    pipe_ = CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION | FILE_FLAG_OVERLAPPED, nullptr);
  }
  if (pipe_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    LOG(WARNING) << "Unable to create pipe \"" << pipe_name_ << "\" in " << mode_name << " mode. Error :" << error;
    if (error == ERROR_INVALID_NAME) LogIfPipeFolderTooLong();
    return false;
  }
  // The pipe folder is the user's own; a client still makes sure the server is one of ours.
  if (!server_ && !PeerIsSameUser()) {
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    return false;
  }

  auto hello = std::make_unique<Message>(kRoutingIdNone, kHelloMessageType, Message::kPriorityNormal);
  bool written = hello->WriteInt(base::GetCurrentProcId());
  if (written && !validate_client_ && client_secret_ != 0) written = hello->WriteInt(client_secret_);
  if (!written) {
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    return false;
  }
  queued_bytes_ += hello->size();
  output_queue_.push_back(std::move(hello));
  return true;
}

bool Channel::ChannelImpl::Connect() {
  if (pipe_ == INVALID_HANDLE_VALUE) return false;
  base::MessageLoopForIO::current()->RegisterIOHandler(pipe_, this);

  if (waiting_connect_ && !AcceptClient()) {
    Stop(server_);
    return false;
  }
  if (!input_state_.is_pending) {
    // The first completion starts reading; it must not outlive the channel.
    base::MessageLoopForIO::current()->PostTask(
        FROM_HERE, base::Bind(&ChannelImpl::OnIoCompletion, weak_factory_.GetWeakPtr(), &input_state_.context,
                              DWORD { 0 }, DWORD { 0 }));
  }
  if (!waiting_connect_ && !WriteNext(nullptr, 0)) {
    Stop(server_);
    return false;
  }
  return true;
}

bool Channel::ChannelImpl::AcceptClient() {
  input_state_.is_pending = false;
  if (pipe_ == INVALID_HANDLE_VALUE) return false;
  if (ConnectNamedPipe(pipe_, &input_state_.context.overlapped)) return false;  // not expected when overlapped
  DWORD error = GetLastError();
  switch (error) {
    case ERROR_IO_PENDING:
      input_state_.is_pending = true;
      return true;
    case ERROR_PIPE_CONNECTED:
      waiting_connect_ = false;
      return PeerIsSameUser();
    default:
      LOG(ERROR) << "pipe error: " << error;
      return false;
  }
}

bool Channel::ChannelImpl::PeerIsSameUser() {
  ULONG peer_uid = 0;
  if (!winport::GetNamedPipePeerUserId(pipe_, &peer_uid)) {
    LOG(WARNING) << "Refusing pipe \"" << pipe_name_ << "\": its peer's user is unknown. Error :" << GetLastError();
    return false;
  }
  if (peer_uid != static_cast<ULONG>(geteuid())) {
    LOG(WARNING) << "Refusing pipe \"" << pipe_name_ << "\": its peer runs as user " << peer_uid;
    return false;
  }
  return true;
}

void Channel::ChannelImpl::OnIoCompletion(IOContext* context, DWORD bytes_transferred, DWORD) {
  bool ok = true;
  if (context == &input_state_.context) {
    if (waiting_connect_) {
      if (!AcceptClient()) {
        CloseAndReportError();
        return;
      }
      if (!output_queue_.empty() && !output_state_.is_pending && !waiting_connect_ && !WriteNext(nullptr, 0)) {
        CloseAndReportError();
        return;
      }
      if (input_state_.is_pending) return;
    }
    if (input_state_.is_pending) {
      input_state_.is_pending = false;
      // A read that completed while the channel was closing only ends; nobody listens any more.
      if (pipe_ == INVALID_HANDLE_VALUE) return;
      ok = bytes_transferred != 0 && DispatchBytes(input_buf_, bytes_transferred);
    }
    if (ok) ok = ReadAvailable();
  } else {
    ok = WriteNext(context, bytes_transferred);
  }
  if (!ok) CloseAndReportError();
}

void Channel::ChannelImpl::CloseAndReportError() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  // Stopped first, so that nothing more is read or written when the listener hears of the error.
  Stop(server_);
  listener_->OnChannelError();
}

void Channel::ChannelImpl::PauseReading(bool paused) {
  reading_paused_ = paused;
  if (paused || !read_deferred_ || input_state_.is_pending || pipe_ == INVALID_HANDLE_VALUE) return;
  read_deferred_ = false;
  if (!ReadAvailable()) CloseAndReportError();
}

Channel::ChannelImpl::ReadState Channel::ChannelImpl::ReadChunk(char* buffer, int capacity, int*) {
  if (pipe_ == INVALID_HANDLE_VALUE) return kReadFailed;
  if (reading_paused_) {
    read_deferred_ = true;
    return kReadPending;
  }
  if (!ReadFile(pipe_, buffer, static_cast<DWORD>(capacity), nullptr, &input_state_.context.overlapped)) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      LOG(ERROR) << "pipe error: " << error;
      return kReadFailed;
    }
  }
  // Also a read that finished at once: its bytes arrive through the completion.
  input_state_.is_pending = true;
  return kReadPending;
}

bool Channel::ChannelImpl::WriteNext(IOContext* context, DWORD bytes_written) {
  if (output_state_.is_pending) {
    output_state_.is_pending = false;
    if (!context || bytes_written == 0) {
      LOG(ERROR) << "pipe error: " << GetLastError();
      return false;
    }
    for (; writing_count_ > 0; --writing_count_) {
      if (!output_queue_.front()->accounted()) queued_bytes_ -= output_queue_.front()->size();
      output_queue_.pop_front();
    }
  }
  if (output_queue_.empty()) return true;
  if (pipe_ == INVALID_HANDLE_VALUE) return false;

  HopTrace::Stamp(HopTrace::kWrite);
  const char* bytes = nullptr;
  std::size_t size = 0;
  NextWrite(&bytes, &size);
  if (!WriteFile(pipe_, bytes, static_cast<DWORD>(size), nullptr, &output_state_.context.overlapped)) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      LOG(ERROR) << "pipe error: " << error;
      return false;
    }
  }
  output_state_.is_pending = true;
  return true;
}

// One system call for many small messages costs less than copying them once more.
void Channel::ChannelImpl::NextWrite(const char** bytes, std::size_t* size) {
  const Message& first = *output_queue_.front();
  writing_count_ = 1;
  if (output_queue_.size() == 1 || first.size() + output_queue_[1]->size() > kWriteBatchSize) {
    *bytes = static_cast<const char*>(first.data());
    *size = first.size();
    return;
  }
  write_batch_.clear();
  write_batch_.insert(write_batch_.end(), static_cast<const char*>(first.data()),
                      static_cast<const char*>(first.data()) + first.size());
  for (; writing_count_ < output_queue_.size(); ++writing_count_) {
    const Message& next = *output_queue_[writing_count_];
    if (write_batch_.size() + next.size() > kWriteBatchSize) break;
    write_batch_.insert(write_batch_.end(), static_cast<const char*>(next.data()),
                        static_cast<const char*>(next.data()) + next.size());
  }
  *bytes = write_batch_.data();
  *size = write_batch_.size();
}

bool Channel::ChannelImpl::Queue(Message* message) {
  std::unique_ptr<Message> owned(message);
  if (pipe_ == INVALID_HANDLE_VALUE) return false;
  if (!owned->accounted()) {
    if (queued_bytes_ + owned->size() > kMaxQueuedBytes) {
      LOG(ERROR) << "pipe \"" << pipe_name_ << "\" has " << queued_bytes_ << " bytes waiting; closing it";
      Stop(server_);
      return false;
    }
    queued_bytes_ += owned->size();
  }
  output_queue_.push_back(std::move(owned));
  return true;
}

bool Channel::ChannelImpl::Send(Message* message) {
  if (!Queue(message)) return false;
  if (waiting_connect_ || output_state_.is_pending) return true;
  if (WriteNext(nullptr, 0)) return true;
  // Stopped before the caller reports the failure: the peer hears the end at once.
  Stop(server_);
  return false;
}

bool Channel::ChannelImpl::AcceptsMessage(const Message& message) {
  return !validate_client_ || IsHelloMessage(message);
}

bool Channel::ChannelImpl::OnInputDrained() { return true; }

bool Channel::ChannelImpl::OnHelloMessage(const Message& message) {
  base::PickleIterator reader(message);
  int claimed_pid;
  if (!reader.ReadInt(&claimed_pid)) claimed_pid = -1;
  if (validate_client_) {
    int secret;
    if (!reader.ReadInt(&secret)) secret = -1;
    // Refused: the read fails, and the channel closes and reports the error once, as its last
    // step, so that nothing touches it after a listener that frees it on the error.
    if (secret != client_secret_) return false;
  }
  LogPeerPidMismatch(claimed_pid);
  peer_pid_ = claimed_pid;
  validate_client_ = false;
  listener_->OnChannelConnected(claimed_pid);
  return true;
}

// The hello's pid is what the peer says; the kernel's is what it is. They differ only for a peer
// that lies or runs in another pid namespace; the hello's value is still the one reported.
void Channel::ChannelImpl::LogPeerPidMismatch(std::int32_t claimed_pid) {
  ULONG actual_pid = 0;
  BOOL known = server_ ? GetNamedPipeClientProcessId(pipe_, &actual_pid) : GetNamedPipeServerProcessId(pipe_, &actual_pid);
  if (known && static_cast<std::int32_t>(actual_pid) != claimed_pid) {
    LOG(WARNING) << "Peer of pipe \"" << pipe_name_ << "\" says it is process " << claimed_pid << " but is process "
                 << actual_pid;
  }
}

void Channel::ChannelImpl::Close() {
  Stop(false);
  if (held_pipe_ != INVALID_HANDLE_VALUE) {
    CloseHandle(held_pipe_);
    held_pipe_ = INVALID_HANDLE_VALUE;
  }
}

// A server end that fails drops its client but keeps its pipe instance, and so the pipe's name,
// until its owner closes it, having made the next instance first: the name never lapses.
void Channel::ChannelImpl::Stop(bool keep_instance) {
  if (input_state_.is_pending || output_state_.is_pending) CancelIo(pipe_);
  if (pipe_ != INVALID_HANDLE_VALUE) {
    if (keep_instance) {
      DisconnectNamedPipe(pipe_);
      held_pipe_ = pipe_;
    } else {
      CloseHandle(pipe_);
    }
    pipe_ = INVALID_HANDLE_VALUE;
  }
  while (input_state_.is_pending || output_state_.is_pending) {
    base::MessageLoopForIO::current()->WaitForIOCompletion(INFINITE, this);
  }
  output_queue_.clear();
  writing_count_ = 0;
  queued_bytes_ = 0;
}

}  // namespace IPC
