// The two playlist editors, frm_Configuracao_Midia (slide show) and frm_Configuracao_Sensor
// (presence sensor): four line boxes and a send button. Both windows work alike and differ only
// in the settings below. Top-level, not modal; window thread only.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "admin/console_access.h"

class QLineEdit;
class QPushButton;

namespace taliv {

struct PlaylistWindowModel {
    const char* windowName;  // object name of the window
    const char* title;
    const char* boxPrefix;  // "midia" -> midia1..midia4
    const char* buttonName;
    int heightTwips;
    std::array<const char*, 4> initialTexts;
    const char* file;  // playlist file in the program file's folder
    decltype(&::tc_sendmediaconf) LinkOperations::*sendOperation;
    const char* successMessage;
    const char* failureMessage;
};

extern const PlaylistWindowModel kMediaPlaylistWindow;
extern const PlaylistWindowModel kSensorPlaylistWindow;

class PlaylistWindow : public QWidget {
  public:
    PlaylistWindow(const PlaylistWindowModel& model, ConsoleAccess& console);

    // Shows the window, or brings it to the front when it is already open.
    void Open();

  private:
    void SendClicked();

    const PlaylistWindowModel& model_;
    ConsoleAccess& console_;
    std::array<QLineEdit*, 4> boxes_{};
};

}  // namespace taliv
