// A quiet stand-in for a column whose content is not there yet (no server open, nothing chosen).
export function ColumnPlaceholder({ kicker, title, body }: { kicker?: string; title: string; body?: string }) {
  return (
    <div className="column-placeholder">
      {kicker && <p className="column-placeholder__kicker">{kicker}</p>}
      <h2 className="column-placeholder__title">{title}</h2>
      {body && <p className="column-placeholder__body">{body}</p>}
    </div>
  );
}
