#include "platform/nav/Navigation.h"
