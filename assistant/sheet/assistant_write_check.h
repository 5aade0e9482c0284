// The check before Writ: every edit the write would carry passes the
// station's own validator, as the manual sheet's Update demands. Problems
// with a description of their own (an open network, no DNS server) are left
// to the problem pages.
//
// GUI thread only.
#pragma once

class WendockAssistant;

// On the first setting refused, the flow goes back to the page where it is
// changed (as Go Back does), which alerts the validator's text and focuses
// the field; true then, and nothing may be written.
bool RefusedBeforeWrite(WendockAssistant &assistant);
