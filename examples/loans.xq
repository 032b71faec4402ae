# Who has borrowed what: readers by name, each with their books by due date.
# Run it from the top of the project, with "make run".

define global $library { document("examples/library.xml")/library }

<readers>{
  for $member in $library/member
  let $loans := $library/loan[@member = $member/@id]
  where exists($loans)
  order by $member/name
  return
    <reader name="{ string($member/name) }">{
      for $loan in $loans, $book in $library/book
      where $book/@id = $loan/@book
      order by $loan/@due
      return <book>{ $loan/@due, $book/title/text() }</book>
    }</reader>
}</readers>
