#include "runner.hpp"
