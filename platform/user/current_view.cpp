/*
 * One global view pointer; CurrentView needs a non-null SetView first.
 */
#include "user/current_view.h"

namespace {

View *currentView;

} // namespace

View &CurrentView()
{
    return *currentView;
}

void SetView(View *view)
{
    currentView = view;
}
