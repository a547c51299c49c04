// The console toolkit: everything a program may call. Programs reach the terminal, the clock and
// the disk only through these operations. Each header says how its layer reports failure.
#pragma once

#include "appendfile.h"
#include "backup.h"
#include "cmdline.h"
#include "console.h"
#include "dos.h"
#include "files.h"
#include "keys.h"
#include "pace.h"
#include "prompts.h"
#include "result.h"
#include "saver.h"
#include "table.h"
#include "title.h"
#include "visible.h"
