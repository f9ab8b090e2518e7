#include "Vellumrix/tests/support/WidgetTestEnvironment.h"
