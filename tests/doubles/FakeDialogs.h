#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <functional>

// Records every box it is asked to show and answers from a script.
class FakeDialogs : public Dialogs
{
public:
    struct Box
    {
        QString text;
        QString title;
        int style = 0;
    };
    struct Input
    {
        QString prompt;
        QString title;
    };

    QList<Box> boxes;
    QList<int> answers; // taken in order; when empty, the box's first button answers
    QList<Input> inputs;
    QList<QString> inputAnswers; // taken in order; when empty, the input box is cancelled
    QList<OpenFileRequest> fileRequests;
    QList<OpenFileResult> fileAnswers; // taken in order; when empty, the dialog is cancelled
    QList<OpenFileRequest> saveRequests;
    QList<OpenFileResult> saveAnswers; // taken in order; when empty, the dialog is cancelled
    // Runs while a box is "open", for tests that act during a modal box.
    std::function<void(const Box&)> onBox;

    int messageBox(QWidget*, const QString& text, int style, const QString& title) override
    {
        boxes.append({text, title, style});
        if (onBox)
            onBox(boxes.last());
        if (!answers.isEmpty())
            return answers.takeFirst();
        switch (style & 0x0F) {
        case 4: return MsgAnswer::Yes;
        default: return MsgAnswer::Ok;
        }
    }

    bool inputBox(QWidget*, const QString& prompt, const QString& title, QString& text) override
    {
        inputs.append({prompt, title});
        if (inputAnswers.isEmpty())
            return false;
        text = inputAnswers.takeFirst();
        return true;
    }

    OpenFileResult openFile(QWidget*, const OpenFileRequest& request) override
    {
        fileRequests.append(request);
        if (fileAnswers.isEmpty())
            return {true, {}};
        return fileAnswers.takeFirst();
    }

    OpenFileResult saveFile(QWidget*, const OpenFileRequest& request) override
    {
        saveRequests.append(request);
        if (saveAnswers.isEmpty())
            return {true, {}};
        return saveAnswers.takeFirst();
    }
};
