#pragma once

#include "forms/TCF_Global_Form7.h"

class QAction;
class QMenu;
class QToolButton;

// Base of the station and of its own windows: the exit button and the popup menu. The filter
// items have no filter to act on in this module, so they stay hidden and their shortcuts idle;
// a window that changes shortcuts or captions does so on these public members.
class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget* parent = nullptr);

    QToolButton* B_Sair;
    QMenu* Main_PopupMenu;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* N2;
    QAction* Sair1;
};
