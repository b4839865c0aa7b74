// UTC timestamps in the "%Y-%m-%dT%H:%M:%SZ" form used by the consent record and the environment report.
#pragma once

#include <ctime>
#include <string>

std::string formatUtcTimestamp(std::time_t time);
std::string currentUtcTimestamp();
