#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The progress scrubber's value and the order of its reports: editingChanged(true) before the
// first value of a drag, change after every change of the value (also one the reader makes),
// and editingChanged(false) only once the value holds the drag's final position.
class ProgressScrubberState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool editing READ isEditing NOTIFY editingChanged)

public:
    using QObject::QObject;

    double progress() const { return m_progress; }
    // An equal value reports nothing.
    void setProgress(double value);
    bool isEditing() const { return m_editing; }

    Q_INVOKABLE void beginEditing();
    // A position the user dragged to; begins the drag when it has not begun.
    Q_INVOKABLE void userMoved(double value);
    // The drag ends at this position.
    Q_INVOKABLE void endEditing(double finalValue);

signals:
    void progressChanged();
    void change(double value);
    void editingChanged(bool editing);

private:
    double m_progress = 0;
    bool m_editing = false;
};

} // namespace quillmere
