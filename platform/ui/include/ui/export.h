#pragma once
// KOBEL_UI_API marks the classes that libkobelui.so exports; everything else in the
// library stays hidden.

#if defined(KOBEL_UI_BUILDING)
#define KOBEL_UI_API __attribute__((visibility("default")))
#else
#define KOBEL_UI_API
#endif
