#pragma once
// What a host includes: every flat-function header of the library.
