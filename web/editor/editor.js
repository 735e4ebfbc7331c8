// The script editor of the page: CodeMirror with the .zrc highlighting, line numbers,
// check's diagnostics in the lint gutter and underlined, and the characters that Shift-JIS
// lacks marked where they are. Bundled and minified into the site by build_site.mjs.
import { history, historyKeymap, standardKeymap } from '@codemirror/commands';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { Compartment, EditorState, RangeSetBuilder, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, keymap, lineNumbers } from '@codemirror/view';
import { tags } from '@lezer/highlight';

import grammar from '../../editors/zrc.tmLanguage.json';
import { zrcLanguage } from './zrc_language.js';

// Colours from the page's style sheet, which follows the light or dark scheme.
const highlight = HighlightStyle.define([
  { tag: tags.comment, color: 'var(--code-comment)', fontStyle: 'italic' },
  { tag: tags.keyword, color: 'var(--code-key)', fontWeight: 'bold' },
  { tag: tags.operatorKeyword, color: 'var(--code-key)' },
  { tag: tags.operator, color: 'var(--code-key)' },
  { tag: tags.number, color: 'var(--code-number)' },
  { tag: tags.atom, color: 'var(--code-number)' },
  { tag: tags.string, color: 'var(--code-string)' },
  { tag: tags.punctuation, color: 'var(--code-punct)' },
  { tag: tags.invalid, color: 'var(--code-invalid)', textDecoration: 'underline wavy' },
]);

const theme = EditorView.theme({
  '&': { color: 'var(--ink)', backgroundColor: 'var(--code-bg)', border: '1px solid var(--line)', borderRadius: '4px' },
  '.cm-content': { caretColor: 'var(--ink)', fontFamily: 'var(--mono)' },
  '.cm-gutters': { backgroundColor: 'var(--code-gutter)', color: 'var(--muted)', borderRight: '1px solid var(--line)' },
  '&.cm-focused': { outline: '2px solid var(--accent)' },
  '.cm-scroller': { fontFamily: 'var(--mono)', lineHeight: '1.45' },
  '.cm-unencodable': { background: 'var(--unencodable)', outline: '1px dashed var(--bad)' },
  '.cm-tooltip': { backgroundColor: 'var(--card)', color: 'var(--ink)', border: '1px solid var(--line)' },
  '.cm-diagnostic': { color: 'var(--ink)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--ink)' },
  '.cm-selectionBackground, ::selection': { backgroundColor: 'var(--code-selection) !important' },
  '&.cm-focused .cm-selectionBackground': { backgroundColor: 'var(--code-selection) !important' },
  '.cm-activeLine': { backgroundColor: 'var(--code-active)' },
  '.cm-gutterElement': { color: 'var(--muted)' },
});

// The marks of the characters that Shift-JIS has no code for: { from, to, message }.
const setUnencodable = StateEffect.define();
const unencodableField = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(setUnencodable)) continue;
      const builder = new RangeSetBuilder();
      for (const m of effect.value) {
        builder.add(m.from, m.to, Decoration.mark({ class: 'cm-unencodable', attributes: { title: m.message, 'aria-label': m.message } }));
      }
      marks = builder.finish();
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// `parent`: the element; `doc`: the text; `onChange(text)` after each edit of the text;
// `onRun()` on Ctrl-Enter / Cmd-Enter; `label`: the editor's name for screen readers;
// `topMargin()`: the height of what covers the top of the window (a screen kept in view), so
// that the cursor is never scrolled under it.
// The editor's name for screen readers, which setLabel() changes.
const labelSlot = new Compartment();

export function createEditor({ parent, doc = '', onChange = () => {}, onRun = () => {}, label = 'Script', topMargin = () => 0 }) {
  const extensions = [
    lineNumbers(),
    lintGutter(),
    history(),
    zrcLanguage(grammar),
    syntaxHighlighting(highlight),
    theme,
    unencodableField,
    EditorView.lineWrapping,
    // The text box is in the keyboard's order (and so is the box that scrolls it).
    labelSlot.of(EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0' })),
    EditorView.scrollMargins.of(() => ({ top: topMargin() })),
    // Tab is left to move the focus on, so that the keyboard can leave the editor.
    keymap.of([...standardKeymap, ...historyKeymap]),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onChange(update.state.doc.toString());
    }),
  ];
  const view = new EditorView({ parent, state: EditorState.create({ doc, extensions }) });
  // Ctrl-Enter / Cmd-Enter before CodeMirror sees it: Chrome on Android has CodeMirror hold
  // an Enter back and replay it later without its modifiers, as a plain line break.
  view.dom.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    event.preventDefault();
    event.stopPropagation();
    onRun();
  }, true);
  return {
    view,
    text: () => view.state.doc.toString(),
    // Replaces the whole text (a new script, not an edit: the history starts again).
    setText(text) {
      view.setState(EditorState.create({ doc: text, extensions }));
      // Shown from its first line, not where the text before was scrolled to.
      view.scrollDOM.scrollTop = 0;
    },
    // [{ line, from, to (characters in the line, from 0), severity, message }]: shown as
    // markers; line 0 marks the first line.
    setDiagnostics(list) {
      const doc = view.state.doc;
      const diagnostics = list.map((d) => {
        const line = doc.line(Math.min(Math.max(d.line, 1), doc.lines));
        const from = line.from + Math.min(d.from ?? 0, line.length);
        const to = Math.max(from, line.from + Math.min(d.to ?? line.length, line.length));
        return { from, to, severity: d.severity === 'note' ? 'info' : d.severity, message: d.message };
      });
      view.dispatch(setDiagnostics(view.state, diagnostics));
    },
    setUnencodable(marks) {
      view.dispatch({ effects: setUnencodable.of(marks) });
    },
    // A new name for screen readers (another language), the text and its history kept.
    setLabel(text) {
      const attributes = EditorView.contentAttributes.of({ 'aria-label': text, tabindex: '0' });
      extensions[extensions.findIndex((e) => e?.compartment === labelSlot)] = labelSlot.of(attributes);
      view.dispatch({ effects: labelSlot.reconfigure(attributes) });
    },
    // Puts the cursor on line `number` (from 1) and the focus in the editor.
    goToLine(number) {
      const doc = view.state.doc;
      const line = doc.line(Math.min(Math.max(number, 1), doc.lines));
      view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
      view.focus();
    },
    // Inserts `text` at the start of line `number` (after the last line when past it), as one
    // edit that undo takes back.
    insertLines(text, number) {
      const doc = view.state.doc;
      const at = number > doc.lines ? doc.length : doc.line(Math.max(number, 1)).from;
      const before = at === doc.length && doc.length > 0 && !doc.sliceString(at - 1, at).includes('\n') ? '\n' : '';
      view.dispatch({ changes: { from: at, insert: before + text }, userEvent: 'input' });
    },
    focus: () => view.focus(),
  };
}
