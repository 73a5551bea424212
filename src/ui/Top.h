#pragma once

#include <QDialog>

// The results window: the results log as a table, with a button that clears it.
class TTopForm : public QDialog {
    Q_OBJECT
public:
    explicit TTopForm(QWidget* parent = nullptr);

    // Loads "Top.top" from the working folder (FormShow), then shows the
    // window modally.
    void Execute();
};

extern TTopForm* TopForm;
