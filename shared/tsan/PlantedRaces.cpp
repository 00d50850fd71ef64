// Races planted where Qt's event loops run our code, one per mode, each on a plain variable or a
// descriptor of ours. Qt and glib are built without ThreadSanitizer, so a report of such a race holds
// their frames (the caller of a slot, the maker of a thread): a suppression line that matches those
// libraries too broadly hides it, and the suppressions test finds that.
//   ks_tsan_planted_races timer-slot|queued-call|thread-from-slot|descriptor

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The planted functions stay out of line so that every report names them.
#define PLANTED __attribute__((noinline))

int g_shared = 0;
int g_pipe[2] = {-1, -1};

PLANTED void TimerSlotWrites() { g_shared = 1; }
PLANTED void PlainThreadWrites() { g_shared = 2; }

// A timer slot on the main thread against a thread that nothing orders with it.
int TimerSlot(QCoreApplication& app) {
  std::thread plain(PlainThreadWrites);
  QTimer::singleShot(1, &app, [&app] {
    TimerSlotWrites();
    app.quit();
  });
  app.exec();
  plain.join();
  return 0;
}

PLANTED void QueuedSlotWrites() { g_shared = 3; }
PLANTED void PosterWrites() { g_shared = 4; }

// Called by name, as our own queued calls are: a functor would be allocated by the poster and
// freed by the loop's thread, an order that ThreadSanitizer cannot see inside Qt.
class Worker : public QObject {
  Q_OBJECT

 public slots:
  void writeAndQuit() {
    QueuedSlotWrites();
    done.store(true, std::memory_order_release);
    QThread::currentThread()->quit();
  }

 public:
  // QThread::wait orders the thread's end inside Qt, out of ThreadSanitizer's sight; this orders
  // the worker's destruction after its slot.
  std::atomic<bool> done { false };
};

// A call queued into a QThread's loop against what its poster writes right after posting it.
int QueuedCall() {
  QThread thread;
  Worker worker;
  worker.moveToThread(&thread);
  thread.start();
  QMetaObject::invokeMethod(&worker, "writeAndQuit", Qt::QueuedConnection);
  PosterWrites();
  const bool ended = thread.wait(60000);
  return ended && worker.done.load(std::memory_order_acquire) ? 0 : 1;
}

PLANTED void StartedThreadWrites() { g_shared = 5; }
PLANTED void StarterSlotWrites() { g_shared = 6; }

// A thread started from a slot against the slot that started it, which goes on writing.
int ThreadFromSlot(QCoreApplication& app) {
  std::thread started;
  QTimer::singleShot(1, &app, [&app, &started] {
    started = std::thread(StartedThreadWrites);
    StarterSlotWrites();
    app.quit();
  });
  app.exec();
  started.join();
  return 0;
}

PLANTED void WriteDescriptor() {
  const char byte = 1;
  if (write(g_pipe[1], &byte, 1) != 1) perror("write");
}
PLANTED void CloseDescriptor() { close(g_pipe[1]); }

// A pipe of ours written on a plain thread and closed by a socket notifier's slot, which sees the
// byte through glib's poll: nothing that ThreadSanitizer sees orders the close after the write.
int Descriptor(QCoreApplication& app) {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return 1;
  QSocketNotifier readable(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(&readable, &QSocketNotifier::activated, &app, [&app, &readable] {
    readable.setEnabled(false);
    CloseDescriptor();
    app.quit();
  });
  std::thread plain(WriteDescriptor);
  app.exec();
  plain.join();
  close(g_pipe[0]);
  return 0;
}

int Run(QCoreApplication& app, const char* mode) {
  if (std::strcmp(mode, "timer-slot") == 0) return TimerSlot(app);
  if (std::strcmp(mode, "queued-call") == 0) return QueuedCall();
  if (std::strcmp(mode, "thread-from-slot") == 0) return ThreadFromSlot(app);
  if (std::strcmp(mode, "descriptor") == 0) return Descriptor(app);
  std::fprintf(stderr, "usage: ks_tsan_planted_races timer-slot|queued-call|thread-from-slot|descriptor\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int result = Run(app, argc > 1 ? argv[1] : "");
  // ThreadSanitizer's exit code stands in for the program's own once it reports, so the outcome is
  // printed too. Reading the variable once all threads are joined keeps the planted writes.
  std::printf("ran to its end with %d, last write %d\n", result, g_shared);
  return result;
}

#include "PlantedRaces.moc"
