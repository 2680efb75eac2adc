#pragma once
// The list windows (configuration, signatures, address book): the toolbar
// across the top and the list filling the rest of the client area, at
// opening and whenever the window is resized.

class Dialog;
class Toolbar;

void placeListBelowToolbar(Dialog& window, const Toolbar& toolbar, int listId);
