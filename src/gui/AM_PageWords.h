// What the page shows of a control's parameter, in the page's own words, for the hover tip: the
// caption of its cell (a label just above the controls of one parent bound to that parameter) and
// the text of the one of them that shows the value (a value box). Editor thread only.
#pragma once

#include <string>

class AM_ViewControl;

struct AM_PageWords {
    std::string caption, value; // either is empty when the page shows none
};

AM_PageWords AM_pageWords(AM_ViewControl& control);
