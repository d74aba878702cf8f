#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A watchdog for work that may hang: when the scope has not ended within the limit, the test
// program reports what hung and ends at once with a failure, so that a regression fails CI
// instead of stalling it. The work itself runs on the calling thread.
class TimeLimit
{
public:
    TimeLimit (std::string whatRuns, std::chrono::milliseconds limit)
        : what (std::move (whatRuns)),
          watchdog ([this, limit]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! ended.wait_for (lock, limit, [this] { return finished; }))
              {
                  // To both streams: a test may be capturing the error stream meanwhile.
                  for (auto* stream : { stdout, stderr })
                  {
                      std::fprintf (stream, "\nTIME LIMIT: \"%s\" did not end within %lld ms\n", what.c_str(),
                                    static_cast<long long> (limit.count()));
                      std::fflush (stream);
                  }

                  std::_Exit (EXIT_FAILURE);
              }
          })
    {
    }

    ~TimeLimit()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        ended.notify_all();
        watchdog.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread watchdog;

    TimeLimit (const TimeLimit&) = delete;
    TimeLimit& operator= (const TimeLimit&) = delete;
};
