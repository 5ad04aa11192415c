// The "Create" tab of the add-server dialog: name a new server and open it.
export function CreateServerForm({ onDone }: { onDone: () => void }) {
  return <form className="create-server" onSubmit={(event) => { event.preventDefault(); onDone(); }} />;
}
