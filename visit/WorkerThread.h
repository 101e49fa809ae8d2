#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>

namespace korvalen {

// Runs `call` on `receiver`'s thread after what was posted there before; Qt drops it when the
// receiver is gone by then.
inline void postTo(QObject* receiver, std::function<void()> call) {
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

// The one shape of the program's worker threads: a thread with one worker object on it, owned
// by an object of the asking thread. Requests go as values: a job runs on the thread with the
// worker, and its answer is delivered on the asking thread, through the owner (which outlives
// every job), to a context that is dropped when it is gone by then. The worker is released on
// its own thread when the thread ends (its `release()`), then deleted.
template <class Worker>
class WorkerThread {
  public:
    WorkerThread(QObject* owner, std::unique_ptr<Worker> worker, const QString& name)
        : owner_(owner), thread_(std::make_unique<QThread>()), worker_(std::move(worker)) {
        thread_->setObjectName(name);
        worker_->moveToThread(thread_.get());
        QObject::connect(
            thread_.get(), &QThread::finished, worker_.get(),
            [worker = worker_.get()] { worker->release(); }, Qt::DirectConnection);
        thread_->start();
    }
    // Lets the jobs asked so far end, then the thread.
    ~WorkerThread() { end(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the thread; nothing comes back.
    void post(std::function<void(Worker&)> job) {
        postTo(worker_.get(), [worker = worker_.get(), job = std::move(job)] { job(*worker); });
    }

    // Runs `job` on the thread, then `deliver` with its value on the owner's thread, unless
    // `context` is gone by then.
    template <class T>
    void ask(QObject* context, std::function<T(Worker&)> job,
             std::function<void(const T&)> deliver) {
        QPointer<QObject> receiver(context);
        post([owner = owner_, job = std::move(job), deliver = std::move(deliver),
              receiver](Worker& worker) {
            T value = job(worker);
            postTo(owner, [deliver, receiver, value = std::move(value)] {
                if (receiver) deliver(value);
            });
        });
    }

    // An event of nothing: wakes a wait of the worker that processes events.
    void wake() {
        postTo(worker_.get(), [] {});
    }

    // Ends the thread once the jobs asked so far have run (`lettingJobsEnd`), or once the one
    // running returns; the worker is released there. Called again, nothing more.
    void end(bool lettingJobsEnd = true) {
        if (!thread_) return;
        if (lettingJobsEnd)
            postTo(worker_.get(), [thread = thread_.get()] { thread->quit(); });
        else
            thread_->quit();
        thread_->wait();
        worker_.reset();
        thread_.reset();
    }

  private:
    QObject* owner_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace korvalen
