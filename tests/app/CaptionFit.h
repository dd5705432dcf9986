// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Measures every caption of a window with the font its control really uses against the
// room the control gives the text, the way the style lays the control out.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace guitest {

// Removes the mnemonic markers so that only the characters actually drawn are measured. Example:
// "&&Save &As" becomes "\x01Save &As", then "\x01Save As", then "&Save As". The escaped pair
// survives as one literal ampersand, and the single marker disappears.
inline QString PlainCaption(QString text)
{
    // A mnemonic marker takes no room.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pair must be parked before this removal. Otherwise every '&' would go, and an escaped
    // "&&" would lose both of its characters instead of leaving one.
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Gathers one report line for each caption that its control cannot show. The list is shared by the
// measuring helpers and cleared at each public entry, so one instance can be reused across calls.
// Controls whose object names are listed as data are never measured.
class CaptionFit {
public:
    // With no data names, every visible control under the window is measured.
    CaptionFit() = default;
    // Controls that hold the user's data rather than captions are left out by name.
    explicit CaptionFit(QStringList dataControls) : dataControls_(std::move(dataControls)) {}

    // Every caption under top that does not fit, as "name: text (needs N, has M)".
    QStringList Clipped(QWidget* top)
    {
        // Findings from an earlier call on the same instance are dropped, so each result describes
        // this window alone.
        clipped_.clear();
        // findChildren searches recursively and does not include the widget itself, so top is
        // added at the front and measured first.
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            // A control hidden by itself or by a hidden ancestor draws nothing and is skipped. top
            // is exempt from this check. The data-name check compares object names exactly, so an
            // unnamed control is skipped only if the list holds an empty name.
            if ((!w->isVisibleTo(top) && w != top) || dataControls_.contains(w->objectName()))
                continue;
            // Each widget goes to at most one measure, chosen by its most specific type in this
            // order. A widget of any other type, or a plain text edit that can be edited, is
            // passed over.
            if (auto* label = qobject_cast<QLabel*>(w))
                Label(label);
            else if (auto* check = qobject_cast<QCheckBox*>(w))
                CheckLike(check, QStyle::SE_CheckBoxContents);
            else if (auto* radio = qobject_cast<QRadioButton*>(w))
                CheckLike(radio, QStyle::SE_RadioButtonContents);
            else if (auto* push = qobject_cast<QPushButton*>(w))
                Push(push);
            else if (auto* tool = qobject_cast<QToolButton*>(w))
                Tool(tool);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                Group(group);
            else if (auto* header = qobject_cast<QHeaderView*>(w))
                Header(header);
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(w); memo && memo->isReadOnly())
                Memo(memo);
        }
        // A copy of the findings is returned; a later call clears the member but not this copy.
        return clipped_;
    }

    // The cells of a list whose texts are the program's own (not the user's data).
    QStringList ClippedCells(QAbstractItemView* view, const QList<int>& columns)
    {
        // Same reset as in Clipped, so cell findings do not mix with an earlier window pass on
        // this instance.
        clipped_.clear();
        QAbstractItemModel* model = view->model();
        // A cell's text is inset on each side by the style's focus frame margin plus one pixel.
        // Example: a metric of 2 gives a margin of 3, so a 100 px cell leaves 94 px for the text.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // Every row is checked, but only in the columns the caller names. The text is the index's
        // display data.
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c : columns) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data().toString();
                // A font given by the model for this one cell replaces the view's font, because
                // that is the font the cell is painted with.
                QFont font = view->font();
                if (const QVariant f = index.data(Qt::FontRole); f.isValid())
                    font = f.value<QFont>();
                // visualRect gives the cell's current width in viewport coordinates. A cell
                // scrolled out of view is still measured at its width.
                const int room = view->visualRect(index).width() - 2 * margin;
                // The cell is named by the view and its row and column, for example "LvRank[3,1]".
                Compare(view->objectName() + QStringLiteral("[%1,%2]").arg(r).arg(c), text,
                        QFontMetrics(font).horizontalAdvance(text), room);
            }
        }
        return clipped_;
    }

private:
    // Width check shared by all measures. A caption that needs exactly its room fits; only a
    // strictly larger need is reported. Example: need 95, room 94 gives "x: \"t\" needs 95 px, has
    // 94".
    void Compare(const QString& where, const QString& text, int need, int room)
    {
        if (need > room)
            clipped_.append(
                QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(where, text).arg(need).arg(room));
    }
    // Same rule as Compare but for height, with "high" in the report so the two kinds can be told
    // apart.
    void CompareHeight(const QString& where, const QString& text, int need, int room)
    {
        if (need > room)
            clipped_.append(
                QStringLiteral("%1: \"%2\" needs %3 px high, has %4").arg(where, text).arg(need).arg(room));
    }

    // Labels with no text or with text explicitly set as rich text are not measured. A wrapping
    // label is judged by height, and any other label by the width of each line, plus a glyph check
    // when it holds a single line.
    void Label(QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty() || label->textFormat() == Qt::RichText)
            return;
        if (label->wordWrap()) {
            // heightForWidth gives the height the wrapped text needs at the label's present width;
            // it is compared with the height the label actually has.
            CompareHeight(label->objectName(), text, label->heightForWidth(label->width()), label->height());
            return;
        }
        // The label's own metrics are used, so a font set on the label or inherited from a parent
        // is the one measured.
        const QFontMetrics fm = label->fontMetrics();
        // contentsRect already excludes the frame and contents margins; the label's margin() is
        // taken off all four sides as well.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        // The label draws one line per newline, so each line must fit the width on its own.
        // Mnemonic markers are stripped from each line before it is measured.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            Compare(label->objectName(), line, fm.horizontalAdvance(PlainCaption(line)), room.width());
        // Ink places exactly one line by the label's alignment, so multi-line labels get only the
        // width check.
        if (lines.size() == 1)
            Ink(label, text, room);
    }

    // A single line's glyphs must lie inside the label, where its alignment puts them.
    void Ink(QLabel* label, const QString& text, const QRect& room)
    {
        // The line's top is worked out the way the label aligns its text vertically. Without a
        // vertical flag it stays at the top of the room.
        const QFontMetrics fm = label->fontMetrics();
        const Qt::Alignment align = label->alignment();
        int top = room.top();
        // Centring can put the line above the room when the font is taller than the room. Example:
        // room top 0, room height 14 and font height 17 give (14 − 17) / 2, which is -1 after
        // integer division.
        if (align & Qt::AlignVCenter)
            top = room.top() + (room.height() - fm.height()) / 2;
        else if (align & Qt::AlignBottom)
            top = room.bottom() + 1 - fm.height();
        // tightBoundingRect is measured from the baseline, with rows above it negative, so the
        // baseline is fixed first.
        const int baseline = top + fm.ascent();
        const QRect ink = fm.tightBoundingRect(text);
        // Example: baseline 12, ink top -10 and ink bottom 2 give rows 2 to 14. With a label 14
        // high the last row is 13, so row 14 is reported.
        const int inkTop = baseline + ink.top();
        const int inkBottom = baseline + ink.bottom();
        // The glyphs are compared with the whole widget, from row 0 to height − 1, not with the
        // room. Ink may therefore reach into the margin or frame, but not past the widget's edge.
        if (inkTop < 0 || inkBottom >= label->height())
            clipped_.append(QStringLiteral("%1: \"%2\" ink rows %3 to %4, label %5 high")
                                .arg(label->objectName(), text)
                                .arg(inkTop)
                                .arg(inkBottom)
                                .arg(label->height()));
    }

    // Check boxes and radio buttons draw their caption in the style's contents element beside the
    // indicator. The option is filled as the button fills it when painting, so the style returns
    // the area that is really left.
    void CheckLike(QAbstractButton* button, QStyle::SubElement element)
    {
        if (button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // subElementRect uses the option's text, icon and icon size, which is why all three are
        // copied before this call.
        const QRect room = button->style()->subElementRect(element, &option, button);
        // Both the width and the single-line height must fit. Only the width is measured without
        // mnemonic markers.
        Compare(button->objectName(), button->text(),
                button->fontMetrics().horizontalAdvance(PlainCaption(button->text())), room.width());
        CompareHeight(button->objectName(), button->text(), button->fontMetrics().height(), room.height());
    }

    // A push button's contents rect still holds the icon, so the icon's width and a further 4 px
    // are taken off before the caption is compared. Only the width is checked.
    void Push(QPushButton* button)
    {
        if (button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int width = room.width();
        if (!button->icon().isNull())
            width -= button->iconSize().width() + 4;
        Compare(button->objectName(), button->text(),
                button->fontMetrics().horizontalAdvance(PlainCaption(button->text())), width);
    }

    // Buttons that show only an icon are skipped because their text is never drawn. Only the
    // button sub-control is asked for, so the rect is the button face.
    void Tool(QToolButton* button)
    {
        if (button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        option.toolButtonStyle = button->toolButtonStyle();
        option.subControls = QStyle::SC_ToolButton;
        QStyle* style = button->style();
        // The face rect includes the frame, which is taken off all four sides.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        const QRect label =
            style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, button)
                .adjusted(frame, frame, -frame, -frame);
        int width = label.width();
        int height = label.height();
        // The icon's space is taken from the axis it shares with the text: the width when the text
        // sits beside it, the height when the text sits under it. Other styles subtract nothing.
        if (!button->icon().isNull()) {
            if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                width -= button->iconSize().width() + 4;
            else if (button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                height -= button->iconSize().height() + 2;
        }
        const QFontMetrics fm = button->fontMetrics();
        // Each line must fit the width, and together the lines need one font height each. Example:
        // two lines at a height of 13 need 26 px.
        const QStringList lines = button->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            Compare(button->objectName(), line, fm.horizontalAdvance(PlainCaption(line)), width);
        CompareHeight(button->objectName(), button->text(), fm.height() * int(lines.size()), height);
    }

    // A group box title is placed by the style inside the box's top frame. The label rect's left
    // edge is where the title starts.
    void Group(QGroupBox* group)
    {
        if (group->title().isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        // The option asks for both the frame and the label with a one-pixel line, and the style
        // uses these to place the label.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect label =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const int need = group->fontMetrics().horizontalAdvance(PlainCaption(group->title()));
        // The title must end before the box's last pixel column. Example: label left 8, title 100
        // wide and a box 108 wide give 108 against 107, so it is reported.
        Compare(group->objectName(), group->title(), label.left() + need, group->width() - 1);
    }

    // A header with no model has no captions, so it is skipped.
    void Header(QHeaderView* header)
    {
        QAbstractItemModel* model = header->model();
        if (!model)
            return;
        // count() includes hidden sections; those are skipped, as are sections whose header data
        // is empty.
        for (int s = 0; s < header->count(); ++s) {
            if (header->isSectionHidden(s))
                continue;
            const QString text = model->headerData(s, header->orientation()).toString();
            if (text.isEmpty())
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = s;
            option.text = text;
            option.textAlignment = header->defaultAlignment();
            // The rect is the section's place in the viewport, so the style computes the label
            // area for the section's real size.
            option.rect =
                QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), header->height());
            // When the sort arrow is shown on this section, the style keeps room for it, and that
            // room is then missing from the label.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == s)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
                                           : QStyleOptionHeader::SortUp;
            const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            // The report names the header's parent and the section number, because the header
            // itself is usually unnamed.
            const QString where = (header->parent() ? header->parent()->objectName() : QString()) +
                                  QStringLiteral(" column %1").arg(s);
            Compare(where, text, header->fontMetrics().horizontalAdvance(text), room.width());
            // The section must lie within the view, else it is cut off at the right.
            const int end = header->sectionViewportPosition(s) + header->sectionSize(s);
            // Here the need is the section's right end and the room is the viewport's width.
            // Example: a section at 300 that is 120 wide ends at 420, which a 400 px viewport cuts
            // off.
            Compare(where + QStringLiteral(" (in view)"), text, end, header->viewport()->width());
        }
    }

    // Only read-only plain text edits come here, by way of the dispatch in Clipped.
    void Memo(QPlainTextEdit* memo)
    {
        // A read-only memo of help text shows all of it without scrolling.
        const QString text = memo->toPlainText();
        // Unless the vertical scroll bar is turned off, text that runs long can still be scrolled
        // to, so such a memo is not measured.
        if (text.isEmpty() || memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return;
        const QFontMetrics fm = memo->fontMetrics();
        // Each block counts as many lines as its layout wrapped it into, and at least one. This
        // covers empty blocks and blocks not yet laid out.
        int lines = 0;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
            lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
        const int margin = int(memo->document()->documentMargin());
        // Example: three blocks, one of them wrapped in two, give 4 lines. At a line spacing of 15
        // and a document margin of 4 that needs 60 + 8 = 68 px of viewport height.
        CompareHeight(memo->objectName(), text, lines * fm.lineSpacing() + 2 * margin,
                      memo->viewport()->height());
    }

    // Object names of controls to skip, compared exactly.
    QStringList dataControls_;
    // Report lines of the current call, in the order the controls were visited.
    QStringList clipped_;
};

} // namespace guitest
