// The two optional background tasks, the update check and the report delivery, and their polling.
#pragma once

#include <future>

#include "consent/update_check.h"

// Each task is present while its future is valid. Nothing in this program starts one; a service
// connection added later puts its task here (and sets Checking, or deliverySignature()).
struct BackgroundTasks {
    std::future<UpdateCheckResult> updateCheck;
    std::future<bool> delivery;  // result: delivered
};

BackgroundTasks& backgroundTasks();

// Every frame while the update dialog is open: takes the result of each finished task, drops the task and
// applies the result (a task that threw counts as failed). Unfinished and deferred tasks are left alone.
void pollBackgroundTasks();

// At shutdown: waits for every present task to finish, then polls.
void waitForBackgroundTasks();
