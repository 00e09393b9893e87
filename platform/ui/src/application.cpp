#include "ui/application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <set>

#include "layer_state.h"
#include "qt_application.h"

namespace kobel::ui {
namespace {

std::set<const void*>& openFrames() { return layerState().openFrames; }

}  // namespace

void frameOpened(const void* frame) { openFrames().insert(frame); }

void frameGone(const void* frame) {
  if (openFrames().erase(frame) != 0 && openFrames().empty() && layerState().runningLoop != nullptr)
    layerState().runningLoop->quit();
}

}  // namespace kobel::ui

ICurrentApplication& ICurrentApplication::current() {
  static ICurrentApplication application;
  return application;
}

void ICurrentApplication::run() {
  kobel::ui::ensureQtApplication();
  if (kobel::ui::openFrames().empty() || kobel::ui::layerState().runningLoop != nullptr)
    return;  // nothing to wait for, or the loop runs already
  QEventLoop loop;
  kobel::ui::layerState().runningLoop = &loop;
  loop.exec();
  kobel::ui::layerState().runningLoop = nullptr;
}

void ICurrentApplication::exit() {
  if (kobel::ui::layerState().runningLoop != nullptr)
    kobel::ui::layerState().runningLoop->quit();
}

IBase::Boolean ICurrentApplication::isRunning() const { return kobel::ui::layerState().runningLoop != nullptr; }

void ICurrentApplication::processMessages() {
  kobel::ui::ensureQtApplication();
  // Posted messages may post further ones (a command that closes its frame).
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
