#pragma once
// Operating-system services the program relies on, one header for all:
// paths and folders, files and safe replacement, folder locks, the clock
// and the local calendar, code page 932. No toolkit here.

#include "platform/system/atomic_file.h"
#include "platform/system/clock.h"
#include "platform/system/file_names.h"
#include "platform/system/files.h"
#include "platform/system/folder_lock.h"
#include "platform/system/temp_names.h"
#include "platform/system/text_encoding.h"
