#include "app/flow/Flow.h"
#include "main.moc"
