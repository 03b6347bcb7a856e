// The cores this process may run on, and work spread over them.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
// Those of its affinity mask, so that taskset limits the threads too.
inline int UsableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}
#else
inline int UsableCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }
#endif

// run(task) for every task from 0 to tasks - 1, each once, on up to one
// thread a core (fewer where threads cannot be made), taken in order as
// threads come free. The first exception a task throws is rethrown here,
// once every thread has stopped.
inline void OnEveryCore(int tasks, const std::function<void(int task)>& run)
{
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failing;
    const auto work = [&] {
        try {
            for (int task; (task = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
                run(task);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failing);
            if (!failure)
                failure = std::current_exception();
            next = tasks;
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int k = 1; k < std::min(UsableCores(), tasks); ++k)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}
