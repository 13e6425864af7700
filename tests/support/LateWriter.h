#pragma once
// Another workstation writing in the middle of a step of this one: on its own connection and
// thread, it opens a transaction, writes, and commits only a moment later, so that the step
// started meanwhile meets a write that is under way and not yet visible.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"

#include <chrono>
#include <functional>
#include <semaphore>
#include <thread>

namespace lumeno::test {

class LateWriter {
public:
    // Returns once the write is done and not committed; the commit follows after `delay`.
    LateWriter(const db::ConnectionInfo& info, std::function<void(db::Database&)> write,
        std::chrono::milliseconds delay = std::chrono::milliseconds(700))
    {
        m_thread = std::thread([this, info, write = std::move(write), delay] {
            try {
                db::Database other(info, &db::Schema::account());
                other.open();
                db::Transaction transaction(other);
                write(other);
                m_written.release();
                std::this_thread::sleep_for(delay);
                transaction.commit();
                m_committed = true;
            } catch (...) {
                m_written.release();
            }
        });
        m_written.acquire();
    }
    ~LateWriter() { join(); }
    LateWriter(const LateWriter&) = delete;
    LateWriter& operator=(const LateWriter&) = delete;

    // Waits for the commit; whether it went through.
    bool join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_committed;
    }

private:
    std::thread m_thread;
    std::binary_semaphore m_written{0};
    bool m_committed = false;
};

} // namespace lumeno::test
