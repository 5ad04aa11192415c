// Logs, bans and invites get their own editors; until then their tabs show only the heading.
export function UpcomingTab() {
  return <div className="server-settings__upcoming" />;
}
