#pragma once
// Work on the shared thread pool whose result, or exception, arrives through a
// future; continuations attached with a context object run on that object's
// thread.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

template <typename Work>
auto offThread(QThreadPool *pool, Work work) -> QFuture<std::invoke_result_t<Work &>>
{
    using T = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool->start([promise, work]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template <typename Work>
auto offThread(Work work) -> QFuture<std::invoke_result_t<Work &>>
{
    return offThread(QThreadPool::globalInstance(), std::move(work));
}
