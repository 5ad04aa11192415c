// The application's first frame takes the static first screen over: whatever was typed into the
// static sign-in form moves into the application's form, with the focus and the caret where they
// were, and the static screens leave the document.
import { STATIC_FIELDS, STATIC_SHELL_ID, type StaticField } from './staticShellMarkup';

export interface StaticFocus {
  field: StaticField;
  selectionStart: number | null;
  selectionEnd: number | null;
  selectionDirection: 'forward' | 'backward' | 'none' | null;
}

export interface StaticSignIn {
  values: Partial<Record<StaticField, string>>;
  focus: StaticFocus | null;
}

function isStaticField(name: string): name is StaticField {
  return (STATIC_FIELDS as readonly string[]).includes(name);
}

/** What the person did in the static form so far; null once the static screens are gone. */
export function readStaticSignIn(): StaticSignIn | null {
  const shell = document.getElementById(STATIC_SHELL_ID);
  if (!shell) return null;
  const values: Partial<Record<StaticField, string>> = {};
  // Only the form on screen can have been typed into; the other language's stays empty.
  for (const input of shell.querySelectorAll('input')) {
    if (isStaticField(input.name) && input.value !== '') values[input.name] = input.value;
  }
  const active = document.activeElement;
  const focus =
    active instanceof HTMLInputElement && shell.contains(active) && isStaticField(active.name)
      ? {
          field: active.name,
          selectionStart: active.selectionStart,
          selectionEnd: active.selectionEnd,
          selectionDirection: active.selectionDirection,
        }
      : null;
  return { values, focus };
}

/** Puts the focus and caret of the static form on the application form's field of the same name. */
export function restoreStaticFocus(form: HTMLFormElement, focus: StaticFocus): void {
  const input = form.elements.namedItem(focus.field);
  if (!(input instanceof HTMLInputElement)) return;
  input.focus();
  if (focus.selectionStart !== null && focus.selectionEnd !== null) {
    input.setSelectionRange(focus.selectionStart, focus.selectionEnd, focus.selectionDirection ?? undefined);
  }
}

export function removeStaticShell(): void {
  document.getElementById(STATIC_SHELL_ID)?.remove();
}
