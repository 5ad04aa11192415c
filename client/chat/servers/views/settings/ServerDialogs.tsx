// Shows whichever server-level dialog is open (mounted once by the workspace).
export function ServerDialogs() {
  return null;
}
