#pragma once

#include "Platform.h"

#include <QList>
#include <QString>

#include <optional>

// Records every message box instead of showing it, for the life of the object.
class MessageRecorder {
public:
    MessageRecorder()
    {
        pykora::platform::SetMessageHook(
            [this](const pykora::platform::MessageRecord& record) { messages.append(record); });
    }
    ~MessageRecorder() { pykora::platform::SetMessageHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QList<pykora::platform::MessageRecord> messages;
};

// Answers the next file dialogs.
inline void AnswerFileDialog(std::optional<QString> answer)
{
    pykora::platform::QueueFileDialogAnswer(std::move(answer));
}
